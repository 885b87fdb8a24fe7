#include "library_gate.h"

namespace senscope {

std::size_t LibraryGate::slotOfThisThread() {
  static std::atomic<std::size_t> nextSlot{0};
  thread_local const std::size_t slot = nextSlot.fetch_add(1) % kSlots;
  return slot;
}

bool LibraryGate::anyCallInside() const {
  for (const Slot& slot : callsInside_) {
    if (slot.calls.load() != 0) return true;
  }
  return false;
}

// The fast path of a shared call is two atomic operations on its thread's
// slot and no lock. The counters use sequentially consistent ordering: a call
// that raises its slot and then reads exclusiveWanted_, against an exclusive
// section that raises exclusiveWanted_ and then reads every slot, cannot both
// miss each other.
void LibraryGate::enterShared() {
  std::atomic<int>& calls = callsInside_[slotOfThisThread()].calls;
  for (;;) {
    if (exclusiveWanted_.load() == 0) {
      calls.fetch_add(1);
      if (exclusiveWanted_.load() == 0) return;
      leaveShared();  // an exclusive section came in between: give way
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return exclusiveWanted_.load() == 0; });
  }
}

void LibraryGate::leaveShared() {
  callsInside_[slotOfThisThread()].calls.fetch_sub(1);
  if (exclusiveWanted_.load() != 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
}

void LibraryGate::enterExclusive() {
  std::unique_lock<std::mutex> lock(mutex_);
  exclusiveWanted_.fetch_add(1);
  changed_.wait(lock, [this] { return !exclusiveHeld_ && !anyCallInside(); });
  exclusiveHeld_ = true;
}

void LibraryGate::leaveExclusive() {
  std::lock_guard<std::mutex> lock(mutex_);
  exclusiveHeld_ = false;
  exclusiveWanted_.fetch_sub(1);
  changed_.notify_all();
}

}  // namespace senscope
