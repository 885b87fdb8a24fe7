#include "library_gate.h"

#include <utility>

namespace senscope {

void LibraryGate::enterShared() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !exclusiveRunning_ && pending_.empty(); });
  ++sharedInside_;
}

void LibraryGate::leaveShared() {
  std::unique_lock<std::mutex> lock(mutex_);
  --sharedInside_;
  dispatch(lock);
}

void LibraryGate::enterExclusive() {
  bool granted = false;
  std::unique_lock<std::mutex> lock(mutex_);
  pending_.push_back(Pending{{}, &granted});
  dispatch(lock);
  changed_.wait(lock, [&granted] { return granted; });
}

void LibraryGate::leaveExclusive() {
  std::unique_lock<std::mutex> lock(mutex_);
  exclusiveRunning_ = false;
  dispatch(lock);
  changed_.notify_all();
}

bool LibraryGate::runOrQueue(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool free = !exclusiveRunning_ && sharedInside_ == 0 && pending_.empty();
  pending_.push_back(Pending{std::move(job), nullptr});
  dispatch(lock);
  return free;
}

void LibraryGate::dispatch(std::unique_lock<std::mutex>& lock) {
  while (!exclusiveRunning_ && sharedInside_ == 0 && !pending_.empty()) {
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    exclusiveRunning_ = true;
    if (next.granted != nullptr) {
      // A waiting thread's turn: it leaves through leaveExclusive.
      *next.granted = true;
      changed_.notify_all();
      return;
    }
    lock.unlock();
    next.job();
    lock.lock();
    exclusiveRunning_ = false;
  }
  if (!exclusiveRunning_ && pending_.empty()) changed_.notify_all();
}

}  // namespace senscope
