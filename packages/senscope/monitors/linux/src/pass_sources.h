#pragma once
// The procfs files that feed many devices (/proc/stat, /proc/net/dev, ...),
// read at most once per status pass however many devices take their share:
// a refresh reuses the text read since its own pass began, by this or any
// other pass, and reads it anew otherwise. A pass begins at GetDeviceCount;
// a refresh outside any pass always reads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "clock.h"
#include "proc_parsers.h"
#include "root_folder.h"

namespace senscope::linux_monitor {

// The start of the pass running on this thread, set by GetDeviceCount.
void beginPass(double start);
std::optional<double> passStart();

// A scan is a pass of its own: its devices share one read of each source
// (so opening costs time linear in the devices, not their square), and the
// thread's pass before it comes back when the scan ends.
class ScanPass {
 public:
  ScanPass();
  ~ScanPass();
  ScanPass(const ScanPass&) = delete;
  ScanPass& operator=(const ScanPass&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// One parse of a source file and the time it was read.
template <typename Parsed>
struct SourceSample {
  double time = 0;
  std::optional<Parsed> parsed;  // nothing when the file could not be read
};

namespace pass_cache {
// The samples this thread's pass has taken so far, by source: the devices of
// one pass share them without taking the source's lock again. Emptied at
// the start of each pass.
const std::shared_ptr<const void>* find(std::uint64_t source);
void keep(std::uint64_t source, std::shared_ptr<const void> sample);
std::uint64_t newSourceId();
}  // namespace pass_cache

template <typename Parsed>
class PassSource {
 public:
  using Sample = SourceSample<Parsed>;
  using Parse = Parsed (*)(std::string_view);

  PassSource(RootFolder root, std::string file, Parse parse)
      : root_(std::move(root)), file_(std::move(file)), parse_(parse), id_(pass_cache::newSourceId()) {}

  std::shared_ptr<const Sample> get() {
    const std::optional<double> start = passStart();
    if (start) {
      if (const auto* kept = pass_cache::find(id_)) return std::static_pointer_cast<const Sample>(*kept);
    }
    std::shared_ptr<const Sample> sample = take(start);
    if (start) pass_cache::keep(id_, sample);
    return sample;
  }

 private:
  std::shared_ptr<const Sample> take(const std::optional<double>& start) {
    std::lock_guard<std::mutex> alone(lock_);
    if (last_ && start && last_->time >= *start) return last_;
    auto sample = std::make_shared<Sample>();
    const double before = monotonicSeconds();
    if (root_.readInto(file_, text_)) sample->parsed = parse_(text_);
    // The middle of the read stands for the moment of the counters.
    sample->time = (before + monotonicSeconds()) / 2;
    last_ = sample;
    return last_;
  }

  RootFolder root_;
  std::string file_;
  Parse parse_;
  const std::uint64_t id_;  // never reused, unlike an address
  std::mutex lock_;
  std::string text_;  // the read buffer, kept for its capacity
  std::shared_ptr<const Sample> last_;
};

// The shared sources of one open library.
struct PassSources {
  explicit PassSources(const RootFolder& root);
  PassSource<ProcStat> stat;
  PassSource<CpuInfo> cpuInfo;
  PassSource<MemInfo> memInfo;
  PassSource<DiskStats> diskStats;
  PassSource<NetDev> netDev;
};

}  // namespace senscope::linux_monitor
