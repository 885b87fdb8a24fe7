// Whole disks (the entries of /sys/block, less loop and RAM disks) with their
// read and write rates in MB/s and busy time in percent, from /proc/diskstats.
#include <memory>

#include "change_rate.h"
#include "clock.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

constexpr const char* kDiskStatsFile = "proc/diskstats";
constexpr double kSectorBytes = 512;  // diskstats counts 512-byte sectors on every device
constexpr double kMegabyte = 1e6;

bool isVirtualDisk(const std::string& name) { return name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0; }

class DiskDevice : public Device {
 public:
  DiskDevice(const RootFolder& root, const std::string& disk, const DiskCounters& start,
             std::optional<double> now)
      : Device("Disk " + disk), root_(root), disk_(disk) {
    read_.index = add(kOther, "Read Rate", "MB/s");
    write_.index = add(kOther, "Write Rate", "MB/s");
    busy_.index = add(kLoad, "Busy", "%");
    Values ignored(readingCount());
    apply(start, now, ignored);
  }

 protected:
  void sample(Values& values) override {
    const std::optional<std::string> text = root_.read(kDiskStatsFile);
    const std::optional<double> now = uptimeSeconds(root_);
    if (!text) return;
    const auto disks = parseDiskStats(*text);
    if (auto it = disks.find(disk_); it != disks.end()) apply(it->second, now, values);
  }

 private:
  void apply(const DiskCounters& counters, std::optional<double> now, Values& values) {
    read_.update(counters.sectorsRead, now, kSectorBytes, kMegabyte, values);
    write_.update(counters.sectorsWritten, now, kSectorBytes, kMegabyte, values);
    // Milliseconds busy per second, as a percentage; merged requests can push it past 100.
    busy_.update(counters.busyMillis, now, 1.0, 10.0, values, 100.0);
  }

  RootFolder root_;
  std::string disk_;
  RateReading read_, write_, busy_;
};

}  // namespace

void addDisks(const RootFolder& root, Registry& registry) {
  const std::optional<std::string> text = root.read(kDiskStatsFile);
  if (!text) {
    registry.sourceMissing("/proc/diskstats", "disks");
    return;
  }
  const auto disks = parseDiskStats(*text);
  const std::optional<double> now = uptimeSeconds(root);
  std::string found;
  for (const std::string& name : root.list("sys/block")) {
    auto counters = disks.find(name);
    if (isVirtualDisk(name) || counters == disks.end()) continue;
    registry.add(std::make_unique<DiskDevice>(root, name, counters->second, now));
    found += (found.empty() ? "" : ", ") + name;
  }
  if (found.empty()) registry.sourceMissing("/proc/diskstats and /sys/block", "disks");
  else registry.sourceFound("/proc/diskstats", "disks " + found);
  if (!now) registry.sourceMissing("/proc/uptime", "the clock of disk and network rates");
}

}  // namespace senscope::linux_monitor
