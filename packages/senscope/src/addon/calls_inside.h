#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace senscope {

// How many stretches of library calls are under way for one environment, on
// any threads, so that its thread can wait for them to end before the process
// runs its exit handlers (some hosts end the process with pool threads still
// inside the library, whose static objects are then destroyed under them).
class CallsInside {
 public:
  CallsInside() = default;
  CallsInside(const CallsInside&) = delete;
  CallsInside& operator=(const CallsInside&) = delete;

  // One stretch, counted for as long as it lives.
  class Stretch {
   public:
    explicit Stretch(CallsInside* calls) : calls_(calls) {
      if (calls_ != nullptr) calls_->enter();
    }
    ~Stretch() {
      if (calls_ != nullptr) calls_->leave();
    }
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;

   private:
    CallsInside* const calls_;
  };

  // Returns once no stretch is under way, or after `limit` (a call that
  // hangs); true in the first case.
  bool waitUntilNone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return none_.wait_for(lock, limit, [this] { return inside_ == 0; });
  }

 private:
  void enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++inside_;
  }
  void leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inside_ == 0) none_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable none_;
  int inside_ = 0;
};

}  // namespace senscope
