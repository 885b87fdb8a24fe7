// Physical memory: total, used and available in GiB (2^30 bytes), and the
// used share in percent; beside them the commit charge and its limit, and
// the page files' use, where the system gives them.
#include <cstdio>
#include <memory>

#include "figures.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

class MemoryDevice : public Device {
 public:
  MemoryDevice(SystemSource& system, const std::optional<CommitStatus>& commit)
      : Device("memory", "Memory"), system_(system) {
    total_ = add(kOther, "Total Memory", "GiB");
    used_ = add(kOther, "Used Memory", "GiB");
    available_ = add(kOther, "Available Memory", "GiB");
    load_ = add(kLoad, "Memory Load", "%");
    if (commit) {
      committed_ = add(kOther, "Committed Memory", "GiB");
      commitLimit_ = add(kOther, "Commit Limit", "GiB");
      commitLoad_ = add(kLoad, "Commit Load", "%");
      if (commit->pageFileBytes) {
        pageFileUsed_ = add(kOther, "Used Page File", "GiB");
        pageFile_ = add(kOther, "Total Page File", "GiB");
      }
    }
  }

 protected:
  void sample(Values& values) override {
    if (committed_) sampleCommit(values);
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
  void sampleCommit(Values& values) {
    const Reply<CommitStatus> commit = system_.commit();
    if (!commit.value || commit.value->limitBytes == 0) return;
    const CommitStatus& c = *commit.value;
    put(values, committed_, c.committedBytes / kGigabyte);
    put(values, commitLimit_, c.limitBytes / kGigabyte);
    put(values, commitLoad_, 100.0 * static_cast<double>(c.committedBytes) / static_cast<double>(c.limitBytes));
    if (c.pageFileBytes && c.pageFileUsedBytes) {
      put(values, pageFileUsed_, *c.pageFileUsedBytes / kGigabyte);
      put(values, pageFile_, *c.pageFileBytes / kGigabyte);
    }
  }

  SystemSource& system_;
  std::optional<std::size_t> total_, used_, available_, load_;
  std::optional<std::size_t> committed_, commitLimit_, commitLoad_, pageFileUsed_, pageFile_;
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
    const Reply<CommitStatus> commit = system_.commit();
    if (!commit.value) findings_.missingIn("GetPerformanceInfo", commit.failure);
    else if (!commit.value->pageFileBytes) findings_.missingIn("SystemPageFileInformation", "no page file reported");
    if (commit.value) {
      findings_.foundIn("GetPerformanceInfo", commit.value->pageFileBytes ? "commit charge and page files" : "commit charge");
    }
    devices.push_back(std::make_shared<MemoryDevice>(system_, commit.value));
  }

 private:
  SystemSource& system_;
};

}  // namespace

std::unique_ptr<Source> memorySource(SystemSource& system) { return std::make_unique<MemorySource>(system); }

}  // namespace senscope::windows_monitor
