#pragma once
// Keeps open and close apart from every other entry, and tells when every
// caller that might still hold an old device list has left.
//
// Any number of callers may be inside at once; a caller's way in and out is
// one atomic update each (the status pass makes 4,096 reading calls per
// device, each through the gate), where a reader-writer lock costs several
// times that.
//
// - Alone (open, close) holds new callers out, and waits on a condition
//   variable while those inside finish.
// - Periods let a trim drop device lists without waiting for anyone: each
//   caller is counted in the period it came in, and what a trim took out of
//   use in period p may be freed once every caller of p or before has left
//   (left(p)). A slow refresh then holds back the freeing of old lists, and
//   no other caller.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace senscope::windows_monitor {

class EntryGate {
 public:
  class Inside {
   public:
    explicit Inside(EntryGate& gate) : gate_(gate), period_(gate.enter()) {}
    ~Inside() { gate_.leave(period_); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    EntryGate& gate_;
    const std::uint64_t period_;
  };

  // Holds every caller out for the object's life, once those inside have left.
  class Alone {
   public:
    explicit Alone(EntryGate& gate) : gate_(gate), replacing_(gate.replacing_) { gate_.closeAndWait(); }
    ~Alone() { gate_.reopen(); }
    Alone(const Alone&) = delete;
    Alone& operator=(const Alone&) = delete;

   private:
    EntryGate& gate_;
    std::lock_guard<std::mutex> replacing_;
  };

  // The period callers come in now.
  std::uint64_t period() const { return period_.load(); }
  // Begins the next period, unless a caller of the one before the current
  // is still inside (its count is the one the next period would use);
  // answers whether it did.
  bool advance() {
    std::lock_guard<std::mutex> one(advancing_);
    const std::uint64_t now = period_.load();
    if (callers_[(now + 1) & 1].load() != 0) return false;
    period_.store(now + 1);
    return true;
  }
  // True once no caller that came in during period p or before is inside.
  bool left(std::uint64_t p) const {
    const std::uint64_t now = period_.load();
    // Reaching p + 2 took an advance that found p's callers gone.
    if (now >= p + 2) return true;
    return now == p + 1 && callers_[p & 1].load() == 0;
  }

 private:
  std::uint64_t enter() {
    for (;;) {
      const std::uint64_t p = period_.load();
      callers_[p & 1].fetch_add(1);
      // Counted under a period that has moved on, the caller would count
      // for the next one but one: it goes round again instead.
      if (!closed_.load() && period_.load() == p) return p;
      leave(p);
      if (closed_.load()) {
        std::unique_lock<std::mutex> lock(waiting_);
        changed_.wait(lock, [this] { return !closed_.load(); });
      }
    }
  }

  void leave(std::uint64_t p) {
    if (callers_[p & 1].fetch_sub(1) == 1 && closed_.load()) {
      // Notified under the lock: the waiter cannot return (and the gate go)
      // before this call is done with it.
      std::lock_guard<std::mutex> lock(waiting_);
      changed_.notify_all();
    }
  }

  void closeAndWait() {
    closed_.store(true);
    std::unique_lock<std::mutex> lock(waiting_);
    changed_.wait(lock, [this] { return callers_[0].load() == 0 && callers_[1].load() == 0; });
  }

  void reopen() {
    std::lock_guard<std::mutex> lock(waiting_);
    closed_.store(false);
    changed_.notify_all();
  }

  std::atomic<std::uint64_t> period_{0};
  std::atomic<int> callers_[2] = {};  // by the parity of the period they came in
  std::atomic<bool> closed_{false};
  std::mutex waiting_;
  std::condition_variable changed_;
  std::mutex replacing_;  // one Alone at a time
  std::mutex advancing_;
};

}  // namespace senscope::windows_monitor
