// Physical drives with their read and write rates in MB/s (10^6 bytes), the
// share of time they were busy, and the bytes read and written, from each
// drive's performance counters. A drive is known by the path the system
// lists it under, so a drive that takes a freed number starts a history of
// its own.
#include <memory>

#include "counter_history.h"
#include "figures.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

std::string identityOf(const DriveProbe& probe) { return "disk " + probe.path; }

Counters countersOf(const DiskCounters& c) { return {c.bytesRead, c.bytesWritten, c.idleTime, c.queryTime}; }

class DiskDevice : public Device {
 public:
  DiskDevice(SystemSource& system, const DriveProbe& probe, std::shared_ptr<CounterHistory> history, double now)
      : Device(identityOf(probe), "Disk " + std::to_string(probe.number)),
        system_(system),
        path_(probe.path),
        history_(std::move(history)) {
    read_ = add(kOther, "Read Rate", "MB/s");
    write_ = add(kOther, "Write Rate", "MB/s");
    busy_ = add(kLoad, "Busy", "%");
    bytesRead_ = add(kOther, "Bytes Read", "B");
    bytesWritten_ = add(kOther, "Bytes Written", "B");
    history_->add(now, countersOf(*probe.counters.value));
  }

  void tick(double now) override {
    const auto counters = shared_.get(now, [this] { return system_.diskCounters(path_); });
    if (counters->reply.value) history_->add(counters->time, countersOf(*counters->reply.value));
    else history_->failed();
  }
  double heldSeconds() const override { return history_->heldSeconds(); }

 protected:
  void sample(Values& values) override {
    const auto view = history_->view();
    if (!view) return;
    const Counters& base = view->base.counters;
    const Counters& latest = view->latest.counters;
    put(values, read_, megabytesPerSecond(base[0], latest[0], view->seconds()));
    put(values, write_, megabytesPerSecond(base[1], latest[1], view->seconds()));
    double busy = 0;
    busyShare(latest[2] - base[2], latest[3] - base[3], busy);
    put(values, busy_, busy);
    put(values, bytesRead_, static_cast<double>(view->totals[0]));
    put(values, bytesWritten_, static_cast<double>(view->totals[1]));
  }

 private:
  SystemSource& system_;
  std::string path_;
  std::shared_ptr<CounterHistory> history_;
  std::optional<std::size_t> read_, write_, busy_, bytesRead_, bytesWritten_;
  SharedReading<DiskCounters> shared_;
};

class DiskSource : public Source {
 public:
  DiskSource(SystemSource& system, HistoryStore& histories) : system_(system), histories_(histories) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const double now = system_.monotonicSeconds();
    const DriveList drives = system_.drives();
    std::string numbers;
    for (const DriveProbe& probe : drives.drives) {
      if (!probe.counters.value) {
        findings_.missingIn(probe.path, probe.counters.failure);
        continue;
      }
      devices.push_back(keptOrNew(known, identityOf(probe), [&] {
        return std::make_shared<DiskDevice>(system_, probe, histories_.claim(identityOf(probe)), now);
      }));
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(probe.number);
    }
    if (!numbers.empty()) findings_.foundIn("IOCTL_DISK_PERFORMANCE", "disks " + numbers + " (" + drives.listedBy + ")");
    else if (findings_.missing.empty()) findings_.missingIn(drives.listedBy, "no drive opens");
  }

 private:
  SystemSource& system_;
  HistoryStore& histories_;
};

}  // namespace

std::unique_ptr<Source> diskSource(SystemSource& system, HistoryStore& histories) {
  return std::make_unique<DiskSource>(system, histories);
}

}  // namespace senscope::windows_monitor
