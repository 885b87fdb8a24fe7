#include "slow_files.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <set>
#include <thread>
#include <unordered_map>

#include "clock.h"

namespace senscope::linux_monitor {

// The reader threads and their queue, shared with the threads themselves so
// that one still inside a read when the library closes can finish safely.
struct SlowFiles::Readers {
  explicit Readers(RootFolder folder) : root(std::move(folder)) {}
  // Until stopping; a thread inside a read holds a copy of its own, so that
  // the idle threads, which end a moment after the close, hold no
  // descriptor of the root by then.
  std::optional<RootFolder> root;
  std::mutex lock;
  std::condition_variable work;  // a slot queued, or stopping
  std::condition_variable read;  // a probe's slot read
  std::deque<Job> queue;
  std::multiset<double> readsUnderWay;  // when each began, on the monotonic clock
  int threads = 0;
  int idle = 0;
  bool stopping = false;

  // Threads inside a read that has taken longer than the budget.
  int hung() const {
    const auto end = readsUnderWay.lower_bound(monotonicSeconds() - kBudgetSeconds);
    return static_cast<int>(std::distance(readsUnderWay.begin(), end));
  }

  // Starts a thread for each queued job that no idle one can take, up to
  // kMaxReaders besides those held by reads that hang, and kMaxThreads in
  // all; answers how many it started. Under the lock.
  static int startNeeded(const std::shared_ptr<Readers>& self) {
    const int hung = self->hung();
    int started = 0;
    while (static_cast<int>(self->queue.size()) > self->idle && self->threads < kMaxThreads &&
           self->threads - hung < kMaxReaders) {
      ++self->threads;
      ++self->idle;  // idle from now on, until it takes a job
      std::thread(run, self).detach();
      ++started;
    }
    return started;
  }

  static void run(std::shared_ptr<Readers> self) {
    ::pthread_setname_np(::pthread_self(), "senscope-reader");
    std::unique_lock<std::mutex> guard(self->lock);
    for (;;) {
      self->work.wait(guard, [&] { return self->stopping || !self->queue.empty(); });
      --self->idle;
      if (self->stopping) break;
      Job job = std::move(self->queue.front());
      self->queue.pop_front();
      const double start = monotonicSeconds();
      const auto began = self->readsUnderWay.insert(start);
      const RootFolder root = *self->root;
      guard.unlock();
      std::optional<std::string> text = job.slot->readUnder(root);
      const double end = monotonicSeconds();
      {
        std::lock_guard<std::mutex> store(job.slot->lock);
        job.slot->latest = std::move(text);
        job.slot->latestTime = (start + end) / 2;
        ++job.slot->answers;
        job.slot->queued = false;
        if (job.slot->recovers && end - start <= kBudgetSeconds) job.slot->slow = false;
      }
      guard.lock();
      self->readsUnderWay.erase(began);
      ++self->idle;
      if (job.probe) {
        --job.probe->unanswered;
        self->read.notify_all();
      }
    }
    --self->threads;
  }
};

SlowFiles::SlowFiles(RootFolder root) : root_(root), readers_(std::make_shared<Readers>(std::move(root))) {}

void SlowFiles::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> guard(readers_->lock);
    readers_->stopping = true;
    readers_->root.reset();
    dropped.swap(readers_->queue);
    readers_->work.notify_all();
  }
  // Slots outlive the library: one whose read will not be made is free to
  // be asked again by the next open.
  for (const Job& job : dropped) {
    std::lock_guard<std::mutex> guard(job.slot->lock);
    job.slot->queued = false;
  }
  keepSlowSlots();
}

namespace {

// The slots of the process, by root and file.
struct SlotRegistry {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<FileSlot>> slots;
  // The slow slots with a text of the open closed last: a close drops the
  // devices that held them, and the next open of the root must still find
  // each one's last text at once, not read it anew on its first pass.
  std::vector<std::shared_ptr<FileSlot>> keptAtClose;

  static SlotRegistry& process() {
    // Never destroyed: a reader thread may still hold a slot at exit.
    static SlotRegistry* registry = new SlotRegistry();
    return *registry;
  }
};

}  // namespace

void SlowFiles::keepSlowSlots() {
  SlotRegistry& registry = SlotRegistry::process();
  const std::string prefix = root_.folder() + '\n';
  std::vector<std::shared_ptr<FileSlot>> kept;
  std::vector<std::shared_ptr<FileSlot>> released;
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [key, entry] : registry.slots) {
      if (key.compare(0, prefix.size(), prefix) != 0) continue;
      std::shared_ptr<FileSlot> slot = entry.lock();
      if (!slot) continue;
      std::lock_guard<std::mutex> slotGuard(slot->lock);
      if (slot->slow && slot->latest) kept.push_back(std::move(slot));
    }
    released.swap(registry.keptAtClose);
    registry.keptAtClose = std::move(kept);
  }
  // `released` goes here, out of the registry's lock.
}

std::shared_ptr<FileSlot> SlowFiles::slot(const std::string& file, bool& fresh) {
  return slot(file, nullptr, fresh);
}

std::shared_ptr<FileSlot> SlowFiles::slot(const std::string& key, FileSlot::Read read, bool& fresh) {
  SlotRegistry& registry = SlotRegistry::process();
  std::lock_guard<std::mutex> guard(registry.lock);
  std::weak_ptr<FileSlot>& entry = registry.slots[root_.folder() + '\n' + key];
  std::shared_ptr<FileSlot> slot = entry.lock();
  fresh = !slot;
  if (fresh) {
    slot = std::make_shared<FileSlot>(key, std::move(read));
    entry = slot;
    // Every so often, forget the files nothing holds any more.
    if (registry.slots.size() % 256 == 0) {
      for (auto it = registry.slots.begin(); it != registry.slots.end();) {
        it = it->second.expired() ? registry.slots.erase(it) : std::next(it);
      }
    }
  }
  return slot;
}

void SlowFiles::post(std::vector<Job> jobs) {
  {
    std::lock_guard<std::mutex> guard(readers_->lock);
    if (!readers_->stopping) {
      for (Job& job : jobs) readers_->queue.push_back(std::move(job));
      Readers::startNeeded(readers_);
      readers_->work.notify_all();
      return;
    }
  }
  // Closed: no read will be made, and a later open may ask again.
  for (const Job& job : jobs) {
    std::lock_guard<std::mutex> guard(job.slot->lock);
    job.slot->queued = false;
  }
}

void SlowFiles::ask(const std::shared_ptr<FileSlot>& slot) {
  {
    std::lock_guard<std::mutex> guard(slot->lock);
    if (slot->queued) return;
    slot->queued = true;
  }
  post({{slot, nullptr}});
}

std::optional<std::string> SlowFiles::readInPass(const std::shared_ptr<FileSlot>& slot) {
  {
    std::unique_lock<std::mutex> guard(slot->lock);
    if (slot->slow) {
      guard.unlock();
      ask(slot);
      guard.lock();
      return slot->latest;
    }
  }
  const double start = monotonicSeconds();
  std::optional<std::string> text = slot->readUnder(root_);
  if (monotonicSeconds() - start > kBudgetSeconds) {
    std::lock_guard<std::mutex> guard(slot->lock);
    slot->slow = true;
    slot->latest = text;
  }
  return text;
}

void SlowFiles::probe(const std::vector<std::shared_ptr<FileSlot>>& slots) {
  // A slot whose read is under way already (a file that hangs) is not asked
  // again, nor waited for.
  auto probe = std::make_shared<Probe>();
  std::vector<Job> jobs;
  for (const auto& slot : slots) {
    std::lock_guard<std::mutex> guard(slot->lock);
    if (slot->queued) continue;
    slot->queued = true;
    jobs.push_back({slot, probe});
  }
  if (jobs.empty()) return;
  probe->unanswered = jobs.size();
  std::vector<std::shared_ptr<FileSlot>> asked;
  asked.reserve(jobs.size());
  for (const Job& job : jobs) asked.push_back(job.slot);
  post(std::move(jobs));
  // Wait while reads keep answering: at most the budget past the last one.
  const auto budget = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(kBudgetSeconds));
  std::unique_lock<std::mutex> guard(readers_->lock);
  auto lastAnswer = std::chrono::steady_clock::now();
  for (std::size_t left = probe->unanswered; left > 0;) {
    const bool quiet = readers_->read.wait_until(guard, lastAnswer + budget) == std::cv_status::timeout;
    // Reads queued behind reads that hang get threads of their own.
    const bool started = quiet && Readers::startNeeded(readers_) > 0;
    if (probe->unanswered < left || started) {
      left = probe->unanswered;
      lastAnswer = std::chrono::steady_clock::now();
    } else if (quiet) {
      break;
    }
  }
  guard.unlock();
  for (const auto& slot : asked) {
    std::lock_guard<std::mutex> slotGuard(slot->lock);
    if (slot->queued) slot->slow = true;
  }
}

}  // namespace senscope::linux_monitor
