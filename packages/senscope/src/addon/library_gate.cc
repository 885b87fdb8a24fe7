#include "library_gate.h"

namespace senscope {

// The fast path of a shared call is two atomic operations and no lock. The
// counters use sequentially consistent ordering: a call that raises
// callsInside_ and then reads exclusiveWanted_, against an exclusive section
// that raises exclusiveWanted_ and then reads callsInside_, cannot both miss
// each other.
void LibraryGate::enterShared() {
  for (;;) {
    if (exclusiveWanted_.load() == 0) {
      callsInside_.fetch_add(1);
      if (exclusiveWanted_.load() == 0) return;
      leaveShared();  // an exclusive section came in between: give way
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return exclusiveWanted_.load() == 0; });
  }
}

void LibraryGate::leaveShared() {
  if (callsInside_.fetch_sub(1) == 1 && exclusiveWanted_.load() != 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
}

void LibraryGate::enterExclusive() {
  std::unique_lock<std::mutex> lock(mutex_);
  exclusiveWanted_.fetch_add(1);
  changed_.wait(lock, [this] { return !exclusiveHeld_ && callsInside_.load() == 0; });
  exclusiveHeld_ = true;
}

void LibraryGate::leaveExclusive() {
  std::lock_guard<std::mutex> lock(mutex_);
  exclusiveHeld_ = false;
  exclusiveWanted_.fetch_sub(1);
  changed_.notify_all();
}

}  // namespace senscope
