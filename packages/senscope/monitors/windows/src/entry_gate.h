#pragma once
// Keeps open and close apart from every other entry: any number of callers
// inside at once, and a replacement of the monitor only while none is. A
// caller's way in and out is one atomic update each (the status pass makes
// 4,096 reading calls per device, each through the gate), where a
// reader-writer lock costs several times that.
#include <atomic>
#include <mutex>
#include <thread>

namespace senscope::windows_monitor {

class EntryGate {
 public:
  class Inside {
   public:
    explicit Inside(EntryGate& gate) : gate_(gate) { gate_.enter(); }
    ~Inside() { gate_.callers_.fetch_sub(1); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    EntryGate& gate_;
  };

  // Holds every caller out for the object's life, once those inside have left.
  class Alone {
   public:
    explicit Alone(EntryGate& gate) : gate_(gate), replacing_(gate.replacing_) {
      gate_.closed_.store(true);
      while (gate_.callers_.load() != 0) std::this_thread::yield();
    }
    ~Alone() { gate_.closed_.store(false); }
    Alone(const Alone&) = delete;
    Alone& operator=(const Alone&) = delete;

   private:
    EntryGate& gate_;
    std::lock_guard<std::mutex> replacing_;
  };

 private:
  void enter() {
    for (;;) {
      callers_.fetch_add(1);
      if (!closed_.load()) return;
      callers_.fetch_sub(1);
      while (closed_.load()) std::this_thread::yield();
    }
  }

  std::atomic<int> callers_{0};
  std::atomic<bool> closed_{false};
  std::mutex replacing_;  // one Alone at a time
};

}  // namespace senscope::windows_monitor
