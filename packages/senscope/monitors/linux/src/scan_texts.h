#pragma once
// The files a scan reads for names and facts (a chip's name and model, a
// channel's label, a zone's or a supply's type, the kernel's release) are
// read on the library's reader threads within the slow-file budget, never
// inline: a file that hangs holds neither open nor the rescan thread. One
// that has not answered in time counts as missing, so the name falls back as
// for a missing file; a later scan takes the text it gives once it answers
// (it keeps its last text while a new read is under way).
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "slow_files.h"

namespace senscope::linux_monitor {

class ScanTexts {
 public:
  explicit ScanTexts(std::shared_ptr<SlowFiles> slowFiles) : slowFiles_(std::move(slowFiles)) {}

  // Reads the files all at once, waiting while they answer, at most the
  // budget past the last answer.
  void read(const std::vector<std::string>& files);
  // A file's text from read(); nothing where it is missing or did not answer.
  std::optional<std::string> text(const std::string& file) const;
  // Its first line without the line break and surrounding blanks.
  std::optional<std::string> line(const std::string& file) const;
  // True once a file that had not answered by the end of its read() has,
  // with another text than the one the scan took.
  bool lateAnswer() const;

 private:
  std::shared_ptr<SlowFiles> slowFiles_;
  // Held until the next scan's texts replace these, so that it finds the
  // files still under way and the text each last gave.
  std::unordered_map<std::string, std::shared_ptr<FileSlot>> slots_;
  struct Unanswered {
    std::shared_ptr<FileSlot> slot;
    std::optional<std::string> taken;  // the text the scan had of it
  };
  std::vector<Unanswered> unanswered_;
};

}  // namespace senscope::linux_monitor
