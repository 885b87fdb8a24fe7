#pragma once
// The procfs files that feed many devices (/proc/stat, /proc/net/dev, ...),
// read at most once per status pass however many devices take their share:
// a refresh reuses the text read since its own pass began, by this or any
// other pass, and reads it anew otherwise. A pass begins at GetDeviceCount;
// a refresh outside any pass always reads.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <map>
#include <unordered_map>

#include "clock.h"
#include "proc_parsers.h"
#include "root_folder.h"

namespace senscope::linux_monitor {

// The start of the pass running on this thread, set by GetDeviceCount.
void beginPass(double start);
std::optional<double> passStart();

// One parse of a source file and the time it was read.
template <typename Parsed>
struct SourceSample {
  double time = 0;
  std::optional<Parsed> parsed;  // nothing when the file could not be read
};

template <typename Parsed>
class PassSource {
 public:
  using Parse = Parsed (*)(std::string_view);

  PassSource(RootFolder root, std::string file, Parse parse)
      : root_(std::move(root)), file_(std::move(file)), parse_(parse) {}

  std::shared_ptr<const SourceSample<Parsed>> get() {
    std::lock_guard<std::mutex> alone(lock_);
    const std::optional<double> start = passStart();
    if (last_ && start && last_->time >= *start) return last_;
    auto sample = std::make_shared<SourceSample<Parsed>>();
    const double before = monotonicSeconds();
    if (std::optional<std::string> text = root_.read(file_)) sample->parsed = parse_(*text);
    // The middle of the read stands for the moment of the counters.
    sample->time = (before + monotonicSeconds()) / 2;
    last_ = sample;
    return last_;
  }

 private:
  RootFolder root_;
  std::string file_;
  Parse parse_;
  std::mutex lock_;
  std::shared_ptr<const SourceSample<Parsed>> last_;
};

// /proc/net/dev in the kernel's order, with an index by interface name.
struct NetDev {
  std::vector<std::pair<std::string, InterfaceCounters>> interfaces;
  std::unordered_map<std::string, std::size_t> byName;
  const InterfaceCounters* find(const std::string& name) const;
};
NetDev parseNetDevIndexed(std::string_view text);

// The shared sources of one open library.
struct PassSources {
  explicit PassSources(const RootFolder& root);
  PassSource<ProcStat> stat;
  PassSource<CpuInfo> cpuInfo;
  PassSource<std::map<std::string, std::uint64_t>> memInfo;
  PassSource<std::unordered_map<std::string, DiskCounters>> diskStats;
  PassSource<NetDev> netDev;
};

}  // namespace senscope::linux_monitor
