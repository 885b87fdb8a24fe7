#include "pass_sources.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "counter_window.h"
#include "per_thread.h"

namespace senscope::linux_monitor {

namespace {

struct ThisThreadsPass {
  std::optional<double> start;
  bool scan = false;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>> samples;  // a handful: searched in order
};
// Never destroyed: a thread may refresh after the library's statics are gone.
PerThread<ThisThreadsPass>& thisThreadsPasses = *new PerThread<ThisThreadsPass>();

std::atomic<std::uint64_t> lastSourceId{0};

std::chrono::steady_clock::duration inSteadyTicks(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

void beginPass(double start) {
  ThisThreadsPass& pass = thisThreadsPasses.get();
  pass.start = start;
  pass.scan = false;
  pass.samples.clear();
}

std::optional<double> passStart() {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  return pass ? pass->start : std::nullopt;
}

bool inScanPass() {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  return pass && pass->scan;
}

struct ScanPass::Saved {
  ThisThreadsPass pass;
};

ScanPass::ScanPass() {
  if (inScanPass()) return;
  saved_ = std::make_unique<Saved>(Saved{std::move(thisThreadsPasses.get())});
  thisThreadsPasses.get() = {};
  beginPass(monotonicSeconds());
  thisThreadsPasses.get().scan = true;
}

ScanPass::~ScanPass() {
  if (!saved_) return;
  if (ThisThreadsPass* pass = thisThreadsPasses.find()) *pass = std::move(saved_->pass);
}

namespace pass_cache {

const std::shared_ptr<const void>* find(std::uint64_t source) {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  if (!pass) return nullptr;
  for (const auto& [id, sample] : pass->samples) {
    if (id == source) return &sample;
  }
  return nullptr;
}

void keep(std::uint64_t source, std::shared_ptr<const void> sample) {
  thisThreadsPasses.get().samples.emplace_back(source, std::move(sample));
}

std::uint64_t newSourceId() { return ++lastSourceId; }

}  // namespace pass_cache

SourceReads::SourceReads(std::shared_ptr<SlowFiles> slowFiles, std::string file, Make make)
    : slowFiles_(std::move(slowFiles)), root_(slowFiles_->root()), make_(std::move(make)),
      id_(pass_cache::newSourceId()) {
  bool fresh = false;
  slot_ = slowFiles_->slot(file, fresh);
  std::lock_guard<std::mutex> guard(slot_->lock);
  slot_->recovers = true;
}

SourceReads::Sample SourceReads::get() {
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
  const auto takenInThisPass = [&] { return last_ && start && last_->time >= *start; };
  if (takenInThisPass()) return last_;
  if (reading_) {
    // Another pass is reading it: its text will do, if it comes within the budget.
    const auto deadline = std::chrono::steady_clock::now() +
                          inSteadyTicks(readingSince_ + SlowFiles::kBudgetSeconds - monotonicSeconds());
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

PassSources::PassSources(const std::shared_ptr<SlowFiles>& slowFiles)
    : stat(slowFiles, "proc/stat", parseProcStat),
      cpuInfo(slowFiles, "proc/cpuinfo", parseCpuInfo),
      memInfo(slowFiles, "proc/meminfo", parseMemInfo),
      diskStats(slowFiles, "proc/diskstats", parseDiskStats),
      netDev(slowFiles, "proc/net/dev", parseNetDev) {}

}  // namespace senscope::linux_monitor
