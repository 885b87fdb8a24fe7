#pragma once
// The procfs files that feed many devices (/proc/stat, /proc/net/dev, ...),
// read at most once per status pass however many devices take their share:
// a refresh reuses the text read since its own pass began, by this or any
// other pass, and reads it anew otherwise. A pass begins at GetDeviceCount;
// a refresh outside any pass always reads. How a source is read, so that
// none can hold the library, is source_reads.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "clock.h"
#include "proc_parsers.h"
#include "root_folder.h"
#include "slow_files.h"
#include "source_reads.h"

namespace senscope::linux_monitor {

// The start of the pass running on this thread, set by GetDeviceCount.
void beginPass(double start);
std::optional<double> passStart();
// True inside a ScanPass: sources are read off this thread.
bool inScanPass();

// A scan (and each round of the rescan thread) is a pass of its own: its
// devices share one read of each source (so opening costs time linear in
// the devices, not their square), made on the reader threads; the thread's
// pass before it comes back when the scan ends. Inside a scan pass, another
// one changes nothing.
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
struct SourceSample : SourceSampleBase {
  std::optional<Parsed> parsed;  // nothing when the file could not be read, or did not answer in time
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

  PassSource(std::shared_ptr<SlowFiles> slowFiles, std::string file, Parse parse)
      : reads_(std::move(slowFiles), std::move(file), [parse](double time, const std::string* text) {
          auto sample = std::make_shared<Sample>();
          sample->time = time;
          if (text) sample->parsed = parse(*text);
          return std::shared_ptr<SourceSampleBase>(std::move(sample));
        }) {}

  std::shared_ptr<const Sample> get() { return std::static_pointer_cast<const Sample>(reads_.get()); }

 private:
  SourceReads reads_;
};

// The shared sources of one open library.
struct PassSources {
  explicit PassSources(const std::shared_ptr<SlowFiles>& slowFiles);
  PassSource<ProcStat> stat;
  PassSource<CpuInfo> cpuInfo;
  PassSource<MemInfo> memInfo;
  PassSource<DiskStats> diskStats;
  PassSource<NetDev> netDev;
};

}  // namespace senscope::linux_monitor
