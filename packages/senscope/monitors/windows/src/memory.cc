// Physical memory: total, used and available in GiB (2^30 bytes), and the
// used share in percent.
#include <cstdio>
#include <memory>

#include "figures.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

class MemoryDevice : public Device {
 public:
  explicit MemoryDevice(SystemSource& system) : Device("memory", "Memory"), system_(system) {
    total_ = add(kOther, "Total Memory", "GiB");
    used_ = add(kOther, "Used Memory", "GiB");
    available_ = add(kOther, "Available Memory", "GiB");
    load_ = add(kLoad, "Memory Load", "%");
  }

 protected:
  void sample(Values& values) override {
    const Reply<MemoryStatus> status = system_.memory();
    if (!status.value || status.value->totalBytes == 0) return;
    const MemoryStatus& m = *status.value;
    const std::uint64_t available = std::min(m.availableBytes, m.totalBytes);
    const std::uint64_t used = m.totalBytes - available;
    put(values, total_, m.totalBytes / kGigabyte);
    put(values, used_, used / kGigabyte);
    put(values, available_, available / kGigabyte);
    put(values, load_, 100.0 * static_cast<double>(used) / static_cast<double>(m.totalBytes));
  }

 private:
  SystemSource& system_;
  std::optional<std::size_t> total_, used_, available_, load_;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    if (auto it = known.find("memory"); it != known.end()) {
      devices.push_back(it->second);
      return;
    }
    findings_.clear();
    const Reply<MemoryStatus> status = system_.memory();
    if (!status.value || status.value->totalBytes == 0) {
      findings_.missingIn("GlobalMemoryStatusEx", status.value ? "no memory reported" : status.failure);
      return;
    }
    char size[48];
    std::snprintf(size, sizeof size, "memory, %.1f GiB", status.value->totalBytes / kGigabyte);
    findings_.foundIn("GlobalMemoryStatusEx", size);
    devices.push_back(std::make_shared<MemoryDevice>(system_));
  }

 private:
  SystemSource& system_;
};

}  // namespace

std::unique_ptr<Source> memorySource(SystemSource& system) { return std::make_unique<MemorySource>(system); }

}  // namespace senscope::windows_monitor
