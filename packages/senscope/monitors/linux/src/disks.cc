// Whole disks (the entries of /sys/block, less loop, RAM and zram disks)
// with their read and write rates in MB/s and busy time in percent, each
// over its window, and the bytes read and written in all, from
// /proc/diskstats.
#include <memory>

#include "disk_names.h"
#include "sources.h"
#include "window_readings.h"

namespace senscope::linux_monitor {

namespace {

constexpr double kSectorBytes = 512;  // diskstats counts 512-byte sectors on every device
constexpr double kMegabyte = 1e6;

bool isVirtualDisk(const std::string& name) {
  for (const char* prefix : {"loop", "ram", "zram"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class DiskDevice : public Device {
 public:
  DiskDevice(const ScanContext& scan, const std::string& disk, const std::string& shown, std::size_t row)
      : Device("Disk " + shown), sources_(scan.sources), disk_(disk), row_(row) {
    const std::string key = "disk " + disk;
    read_ = RateReading(add(kOther, "Read Rate", "MB/s"), scan.windows, key + " read", kSectorBytes / kMegabyte);
    write_ = RateReading(add(kOther, "Write Rate", "MB/s"), scan.windows, key + " write", kSectorBytes / kMegabyte);
    read_.withTotal(add(kOther, "Bytes Read", "B"), kSectorBytes);
    write_.withTotal(add(kOther, "Bytes Written", "B"), kSectorBytes);
    // Milliseconds busy per second, as a percentage; merged requests can push it past 100.
    busy_ = RateReading(add(kLoad, "Busy", "%"), scan.windows, key + " busy", 0.1, 100.0);
    Values ignored(readingCount());
    sample(ignored);
  }

 protected:
  void sample(Values& values) override {
    const auto stats = sources_->diskStats.get();
    if (!stats->parsed) return;
    const DiskCounters* counters = stats->parsed->find(disk_, row_);
    if (!counters) return;
    read_.update(stats->time, counters->sectorsRead, values);
    write_.update(stats->time, counters->sectorsWritten, values);
    busy_.update(stats->time, counters->busyMillis, values);
  }
  void feed(Values& values) override { sample(values); }

 private:
  std::shared_ptr<PassSources> sources_;
  std::string disk_;
  std::size_t row_ = 0;  // where /proc/diskstats listed the disk last
  RateReading read_, write_, busy_;
};

}  // namespace

void addDisks(const ScanContext& scan, Registry& registry) {
  const auto stats = scan.sources->diskStats.get();
  if (!stats->parsed) {
    registry.sourceMissing("/proc/diskstats", "disks");
    return;
  }
  std::string found;
  const std::vector<std::string> disks = scan.root.list("sys/block");
  const std::map<std::string, std::string> shown = diskNames(scan, disks);
  for (const std::string& name : disks) {
    std::size_t row = 0;
    if (isVirtualDisk(name) || !shown.count(name) || !stats->parsed->find(name, row)) continue;
    registry.add(std::make_unique<DiskDevice>(scan, name, shown.at(name), row));
    found += (found.empty() ? "" : ", ") + name;
  }
  if (found.empty()) registry.sourceMissing("/proc/diskstats and /sys/block", "disks");
  else registry.sourceFound("/proc/diskstats", "disks " + found);
}

}  // namespace senscope::linux_monitor
