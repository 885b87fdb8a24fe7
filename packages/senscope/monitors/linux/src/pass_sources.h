#pragma once
// The procfs files that feed many devices (/proc/stat, /proc/net/dev, ...),
// read at most once per status pass however many devices take their share:
// a refresh reuses the text read since its own pass began, by this or any
// other pass, and reads it anew otherwise. A pass begins at GetDeviceCount;
// a refresh outside any pass always reads.
//
// No source can hold the library: a pass reads a source inline while its
// reads take at most the slow-file budget, and waits for another pass's
// read of it at most that long; a source that took longer is read on the
// reader threads from then on, and passes take its latest answer while that
// is at most a window old (else its readings have no value), until a read
// there answers within the budget again. Scans and the rescan thread never
// read a source inline: they wait for the reader threads at most the budget
// past the last answer.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "clock.h"
#include "proc_parsers.h"
#include "root_folder.h"
#include "slow_files.h"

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

// What a read of a source gave, and when.
struct SourceSampleBase {
  double time = 0;        // the middle of the read, on the monotonic clock
  bool answered = true;   // false: no read answered in time (the file may yet exist)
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

// How a source file is read, whatever it parses into.
class SourceReads {
 public:
  using Sample = std::shared_ptr<const SourceSampleBase>;
  // A sample of the text read at `time`; no text: a sample without a value.
  using Make = std::function<std::shared_ptr<SourceSampleBase>(double time, const std::string* text)>;

  SourceReads(std::shared_ptr<SlowFiles> slowFiles, std::string file, Make make);
  // This pass's sample.
  Sample get();

 private:
  Sample take(const std::optional<double>& start);
  Sample offThisThread(const std::optional<double>& start);
  // The latest answer of the reader threads, asking for a new one when
  // askAgain; for a pass only while it is at most a window old, for a scan
  // (which finds devices, and whose samples no window takes when they are
  // older than its newest) however old. Under lock_.
  Sample fromReaders(bool askAgain, bool anyAge);
  Sample unanswered() const;

  std::shared_ptr<SlowFiles> slowFiles_;
  std::shared_ptr<FileSlot> slot_;
  RootFolder root_;
  Make make_;
  const std::uint64_t id_;  // never reused, unlike an address
  std::mutex lock_;
  std::condition_variable readDone_;
  bool reading_ = false;    // an inline read is under way, since readingSince_
  double readingSince_ = 0;
  std::string text_;        // the inline read's buffer, kept for its capacity
  Sample last_;             // the newest sample
  std::uint64_t answerTaken_ = 0;  // the reader threads' answer fromReaders parsed last
  Sample answerSample_;
};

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
