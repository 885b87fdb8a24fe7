/*
 * Gives each pass one sample of a source file, read inline, or by the reader threads when the file
 * is slow or a scan asks. get() looks in the pass cache first, then goes to take() or
 * offThisThread(); both may end in fromReaders(), which parses the slot's latest answer. lock_
 * guards the samples and the reading state, and is let go during an inline read; the slot's own
 * lock is taken inside it, held briefly.
 */
#include "source_reads.h"

#include <chrono>

#include "counter_window.h"
#include "pass_sources.h"

namespace senscope::linux_monitor {

namespace {

// The cast is needed because fractional seconds do not convert implicitly to the clock's whole
// ticks.
std::chrono::steady_clock::duration inSteadyTicks(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// root_ is taken through the member slowFiles_, which is declared earlier and so already set; the
// parameter has been moved from by then.
SourceReads::SourceReads(std::shared_ptr<SlowFiles> slowFiles, std::string file, Make make)
    : slowFiles_(std::move(slowFiles)), root_(slowFiles_->root()), make_(std::move(make)),
      id_(pass_cache::newSourceId()) {
  bool fresh = false;
  slot_ = slowFiles_->slot(file, fresh);
  std::lock_guard<std::mutex> guard(slot_->lock);
  slot_->recovers = true;
}

SourceReads::Sample SourceReads::get() {
  // Without a pass start there is no cache to consult or fill, and take() makes a new read or uses
  // the readers' answer.
  const std::optional<double> start = passStart();
  if (start) {
    if (const auto* kept = pass_cache::find(id_)) return std::static_pointer_cast<const SourceSampleBase>(*kept);
  }
  Sample sample = inScanPass() ? offThisThread(start) : take(start);
  if (start) pass_cache::keep(id_, sample);
  return sample;
}

SourceReads::Sample SourceReads::take(const std::optional<double>& start) {
  std::unique_lock<std::mutex> alone(lock_);
  // A sample's time is the middle of its read, so a read from 9.99 to 10.03 (time 10.01) serves a
  // pass that started at 10.00.
  const auto takenInThisPass = [&] { return last_ && start && last_->time >= *start; };
  if (takenInThisPass()) return last_;
  if (reading_) {
    // Another pass is reading it: its text will do, if it comes within the budget.
    const auto deadline = std::chrono::steady_clock::now() +
                          inSteadyTicks(readingSince_ + SlowFiles::kBudgetSeconds - monotonicSeconds());
    // The deadline counts from the start of the other read: begun at 5.00 and met at 5.03, it is
    // waited for until 5.05.
    readDone_.wait_until(alone, deadline, [&] { return !reading_; });
    if (takenInThisPass()) return last_;
    if (reading_) {
      std::lock_guard<std::mutex> guard(slot_->lock);
      slot_->slow = true;
    }
  }
  bool slow = false;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    slow = slot_->slow;
  }
  // A read that hangs keeps the buffer: no second inline read beside it.
  if (slow || reading_) return fromReaders(true, false);
  // reading_ reserves text_ while lock_ is free, so it is cleared only after make_ has parsed the
  // buffer.
  reading_ = true;
  const double before = monotonicSeconds();
  readingSince_ = before;
  alone.unlock();
  const bool read = root_.readInto(slot_->file, text_);
  const double after = monotonicSeconds();
  // The middle of the read stands for the moment of the counters.
  Sample sample = make_((before + after) / 2, read ? &text_ : nullptr);
  alone.lock();
  reading_ = false;
  readDone_.notify_all();
  if (after - before > SlowFiles::kBudgetSeconds) {
    std::lock_guard<std::mutex> guard(slot_->lock);
    slot_->slow = true;
  }
  // A newer sample may have been stored while lock_ was free; an older one must not replace it.
  if (!last_ || sample->time > last_->time) last_ = sample;
  return sample;
}

SourceReads::Sample SourceReads::offThisThread(const std::optional<double>& start) {
  {
    std::lock_guard<std::mutex> alone(lock_);
    if (last_ && start && last_->time >= *start) return last_;
  }
  // Waits at most the budget past the last answer; a read under way already
  // is not asked again.
  slowFiles_->probe({slot_});
  std::lock_guard<std::mutex> alone(lock_);
  Sample sample = fromReaders(false, true);
  // The second test keeps out an unanswered() sample, whose time is the present and would pass for
  // the newest.
  if (sample->time > (last_ ? last_->time : 0) && answerSample_ == sample) last_ = sample;
  return sample;
}

SourceReads::Sample SourceReads::unanswered() const {
  std::shared_ptr<SourceSampleBase> sample = make_(monotonicSeconds(), nullptr);
  sample->answered = false;
  return sample;
}

SourceReads::Sample SourceReads::fromReaders(bool askAgain, bool anyAge) {
  if (askAgain) slowFiles_->ask(slot_);
  std::optional<std::string> text;
  double time = 0;
  std::uint64_t answer = 0;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    answer = slot_->answers;
    // The count changes with each answer, so a text is copied and parsed once, however many passes
    // take it.
    if (answer != answerTaken_) {
      text = slot_->latest;
      time = slot_->latestTime;
    }
  }
  if (answer != answerTaken_) {
    answerTaken_ = answer;
    answerSample_ = make_(time, text ? &*text : nullptr);
  }
  // An answer older than a window says nothing of now.
  if (!answerSample_ || (!anyAge && monotonicSeconds() - answerSample_->time > CounterWindow::kSeconds)) {
    return unanswered();
  }
  return answerSample_;
}

}  // namespace senscope::linux_monitor
