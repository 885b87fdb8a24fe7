#pragma once
// How a procfs source is read so that none can hold the library: a pass
// reads a source inline while its reads take at most the slow-file budget,
// and waits for another pass's read of it at most that long; a source that
// took longer is read on the reader threads from then on, and passes take
// its latest answer while that is at most a window old (else its readings
// have no value), until a read there answers within the budget again.
// Scans and the rescan thread never read a source inline: they wait for
// the reader threads at most the budget past the last answer.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "clock.h"
#include "root_folder.h"
#include "slow_files.h"

namespace senscope::linux_monitor {

// What a read of a source gave, and when.
struct SourceSampleBase {
  double time = 0;        // the middle of the read, on the monotonic clock
  bool answered = true;   // false: no read answered in time (the file may yet exist)
};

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

}  // namespace senscope::linux_monitor
