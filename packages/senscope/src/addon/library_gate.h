#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace senscope {

// Keeps closing and opening the monitoring library apart from every other
// call into it. Ordinary calls share the gate and overlap freely; an exclusive
// section waits until the calls in flight have left, and holds new ones back
// until it is done. Exclusive sections take precedence, so a steady stream of
// status passes cannot starve a close.
class LibraryGate {
 public:
  void enterShared();
  void leaveShared();
  void enterExclusive();
  void leaveExclusive();

  class Shared {
   public:
    explicit Shared(LibraryGate& gate) : gate_(gate) { gate_.enterShared(); }
    ~Shared() { gate_.leaveShared(); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

   private:
    LibraryGate& gate_;
  };

  class Exclusive {
   public:
    explicit Exclusive(LibraryGate& gate) : gate_(gate) { gate_.enterExclusive(); }
    ~Exclusive() { gate_.leaveExclusive(); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    LibraryGate& gate_;
  };

 private:
  // Shared calls inside the library right now, counted in several slots, each
  // on its own cache line, so that passes on different threads do not fight
  // over one counter. A thread always uses the same slot.
  static constexpr std::size_t kSlots = 16;
  struct alignas(64) Slot {
    std::atomic<int> calls{0};
  };
  static std::size_t slotOfThisThread();
  bool anyCallInside() const;

  std::array<Slot, kSlots> callsInside_;
  // Exclusive sections waiting or running; while nonzero no call may start.
  std::atomic<int> exclusiveWanted_{0};
  // Only touched under mutex_.
  bool exclusiveHeld_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace senscope
