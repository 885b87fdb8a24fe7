// Physical drives with their read and write rates in MB/s (10^6 bytes) and
// the share of time they were busy, from each drive's performance counters.
#include <memory>

#include "figures.h"
#include "sample_window.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

std::string identityOf(int drive) { return "disk " + std::to_string(drive); }

bool continues(const DiskCounters& before, const DiskCounters& after) {
  return after.bytesRead >= before.bytesRead && after.bytesWritten >= before.bytesWritten &&
         after.idleTime >= before.idleTime && after.queryTime >= before.queryTime;
}

class DiskDevice : public Device {
 public:
  DiskDevice(SystemSource& system, int drive, const DiskCounters& start, double now)
      : Device(identityOf(drive), "Disk " + std::to_string(drive)), system_(system), drive_(drive) {
    read_ = add(kOther, "Read Rate", "MB/s");
    write_ = add(kOther, "Write Rate", "MB/s");
    busy_ = add(kLoad, "Busy", "%");
    window_.add(now, start, continues);
  }

 protected:
  void sample(Values& values) override {
    const auto counters = shared_.get(system_.monotonicSeconds(), [this] { return system_.diskCounters(drive_); });
    if (!counters->reply.value) return;
    window_.add(counters->time, *counters->reply.value, continues);
    const auto& base = window_.base();
    const auto& latest = window_.latest();
    const double seconds = latest.time - base.time;
    put(values, read_, megabytesPerSecond(base.counters.bytesRead, latest.counters.bytesRead, seconds));
    put(values, write_, megabytesPerSecond(base.counters.bytesWritten, latest.counters.bytesWritten, seconds));
    double busy = 0;
    busyShare(latest.counters.idleTime - base.counters.idleTime, latest.counters.queryTime - base.counters.queryTime,
              busy);
    put(values, busy_, busy);
  }

 private:
  SystemSource& system_;
  int drive_;
  std::optional<std::size_t> read_, write_, busy_;
  SharedReading<DiskCounters> shared_;
  SampleWindow<DiskCounters> window_;
};

class DiskSource : public Source {
 public:
  explicit DiskSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const double now = system_.monotonicSeconds();
    std::string numbers;
    for (const DriveProbe& probe : system_.probeDrives()) {
      const std::string where = "\\\\.\\PhysicalDrive" + std::to_string(probe.number);
      if (!probe.counters.value) {
        findings_.missingIn(where, probe.counters.failure);
        continue;
      }
      devices.push_back(keptOrNew(known, identityOf(probe.number), [&] {
        return std::make_shared<DiskDevice>(system_, probe.number, *probe.counters.value, now);
      }));
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(probe.number);
    }
    if (!numbers.empty()) findings_.foundIn("IOCTL_DISK_PERFORMANCE", "disks " + numbers);
    else if (findings_.missing.empty()) findings_.missingIn("\\\\.\\PhysicalDrive0 to 31", "no drive opens");
  }

 private:
  SystemSource& system_;
};

}  // namespace

std::unique_ptr<Source> diskSource(SystemSource& system) { return std::make_unique<DiskSource>(system); }

}  // namespace senscope::windows_monitor
