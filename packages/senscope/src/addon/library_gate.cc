#include "library_gate.h"

#include <algorithm>
#include <utility>

namespace senscope {

void LibraryGate::enterShared() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (exclusiveRunning_ || !queued_.empty()) {
    if (free()) {
      dispatch(lock);
    } else {
      changed_.wait(lock);
    }
  }
  ++sharedInside_;
}

void LibraryGate::leaveShared() {
  std::unique_lock<std::mutex> lock(mutex_);
  --sharedInside_;
  dispatch(lock);
}

std::shared_ptr<LibraryGate::Ticket> LibraryGate::queue(std::function<void()> job) {
  auto ticket = std::make_shared<Ticket>(std::move(job));
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back(ticket);
  return ticket;
}

void LibraryGate::runQueued() {
  std::unique_lock<std::mutex> lock(mutex_);
  dispatch(lock);
}

void LibraryGate::waitFor(const Ticket& ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    dispatch(lock);
    if (ticket.state_ == Ticket::State::kDone || ticket.state_ == Ticket::State::kWithdrawn) return;
    changed_.wait(lock);
  }
}

bool LibraryGate::withdraw(Ticket& ticket) {
  std::function<void()> job;  // destroyed after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  if (ticket.state_ != Ticket::State::kQueued) return false;
  queued_.erase(std::find_if(queued_.begin(), queued_.end(),
                             [&ticket](const auto& queued) { return queued.get() == &ticket; }));
  ticket.state_ = Ticket::State::kWithdrawn;
  job = std::move(ticket.job_);
  changed_.notify_all();
  return true;
}

void LibraryGate::dispatch(std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  while (free() && !queued_.empty()) {
    std::shared_ptr<Ticket> next = std::move(queued_.front());
    queued_.pop_front();
    exclusiveRunning_ = true;
    next->state_ = Ticket::State::kRunning;
    std::function<void()> job = std::move(next->job_);
    lock.unlock();
    // A job that throws after all must not leave the gate held for good.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;  // what the job holds goes before the gate moves on
    lock.lock();
    exclusiveRunning_ = false;
    next->state_ = Ticket::State::kDone;
    ran = true;
  }
  if (ran || (free() && queued_.empty())) changed_.notify_all();
}

}  // namespace senscope
