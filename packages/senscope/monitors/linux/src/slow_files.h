#pragma once
// Sensor files that are slow to read (one-wire, drive and NVMe sensors can
// take seconds) never hold a status pass. Each file has a slot: a pass reads
// a file inline while its reads stay within kBudgetSeconds; once one takes
// longer, the file is slow, and from then on the library's own reader
// threads read it off the pass while each pass gives the latest text they
// got (nothing until the first arrives). A scan reads the files it has not
// seen before on those threads, waiting at most kBudgetSeconds past the last
// one that answered, so a file that hangs from the start never holds a pass
// either. The threads end when the open library closes, or, for one inside a
// read, as soon as that read returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "root_folder.h"

namespace senscope::linux_monitor {

struct FileSlot {
  // How a slot whose text is not a file's content gets it (a file system's
  // statvfs, as text): called under the root, on the pass or a reader thread.
  using Read = std::function<std::optional<std::string>(const RootFolder&)>;

  explicit FileSlot(std::string path) : file(std::move(path)) {}
  FileSlot(std::string key, Read reader) : file(std::move(key)), read(std::move(reader)) {}
  std::optional<std::string> readUnder(const RootFolder& root) const { return read ? read(root) : root.read(file); }

  const std::string file;  // the file, or the key of a slot that reads otherwise
  const Read read;
  std::mutex lock;
  bool slow = false;
  bool queued = false;                 // a reader thread has it to read
  std::optional<std::string> latest;  // the text of the last read off the pass
  double latestTime = 0;               // the middle of that read, on the monotonic clock
  std::uint64_t answers = 0;           // reads off the pass that answered
  // A read off the pass within the budget makes the file fast again (procfs
  // sources, which are slow only while something holds them up); sensor
  // files stay slow once they were.
  bool recovers = false;
};

class SlowFiles {
 public:
  static constexpr double kBudgetSeconds = 0.05;
  // Reader threads at work at once; threads held by reads that take longer
  // than the budget do not count, up to kMaxThreads, so that files that
  // hang do not hold the reads of the others.
  static constexpr int kMaxReaders = 8;
  static constexpr int kMaxThreads = 64;

  explicit SlowFiles(RootFolder root);
  ~SlowFiles() { stop(); }
  SlowFiles(const SlowFiles&) = delete;
  SlowFiles& operator=(const SlowFiles&) = delete;

  const RootFolder& root() const { return root_; }
  // The slot of a file, the same one for as long as anything holds it (a
  // device, a read under way), across closes and opens of the library: a
  // reopen keeps the last text of a slow file, and does not ask again for a
  // read that an earlier open's thread is still inside. `fresh` tells
  // whether it was made just now.
  std::shared_ptr<FileSlot> slot(const std::string& file, bool& fresh);
  // The same for a slot whose text `read` gives; `key` names it among the
  // root's slots and must not be a file's path.
  std::shared_ptr<FileSlot> slot(const std::string& key, FileSlot::Read read, bool& fresh);
  // The text for a pass: read now, or the latest read off the pass.
  std::optional<std::string> readInPass(const std::shared_ptr<FileSlot>& slot);
  // Reads of the slots on the reader threads (first reads of fresh slots,
  // or a scan's reads of names), waiting while they answer, at most the
  // budget past the last answer; those that did not answer are slow. A slot
  // whose read is under way already is neither asked again nor waited for.
  // Each slot's `latest` then holds the text of its last read that answered.
  void probe(const std::vector<std::shared_ptr<FileSlot>>& slots);
  // Asks for a read of the slot on the reader threads, unless one is under
  // way, and returns at once.
  void ask(const std::shared_ptr<FileSlot>& slot);
  // Ends the reader threads (at close); reads asked for later are not made.
  void stop();

 private:
  struct Readers;
  struct Probe {
    std::size_t unanswered = 0;  // under the readers' lock
  };
  struct Job {
    std::shared_ptr<FileSlot> slot;
    std::shared_ptr<Probe> probe;  // the probe waiting for it, if any
  };
  void post(std::vector<Job> jobs);

  // At a close: the slow slots of this root that have a text stay held
  // until the next close, for the next open to find.
  void keepSlowSlots();
  RootFolder root_;
  std::shared_ptr<Readers> readers_;
};

}  // namespace senscope::linux_monitor
