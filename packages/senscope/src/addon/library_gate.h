#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace senscope {

// Keeps closing and opening the monitoring library apart from every other
// call into it, and runs closes and opens in the order they were asked for.
//
// Ordinary calls are made inside shared sections, which overlap freely. A
// status pass holds one section per device, not one per call, so the gate
// costs a lock per device and nothing per reading.
//
// Exclusive work (a close, a load-close-open) is a job queued with queue(),
// which takes its place in one queue at that moment and returns at once. A
// job runs once no shared section is open and every job queued before it has
// run; while any is queued, no new shared section opens, so a pass gives way
// at its next device and a steady stream of passes cannot starve a close.
//
// No thread waits for a job it could run itself: whichever thread finds the
// gate free with jobs queued runs them, on its own stack, with the lock
// released. That is the thread whose leaving frees the gate, a thread about
// to open a section, or one that calls runQueued or waitFor (the pool work
// queued with each job, so that a job never stays queued on a free gate).
// Jobs thus run only on threads that use the gate, never on the thread that
// queues them: in the addon, sections, runQueued and waitFor are used on
// pool threads only, so jobs never run on a JavaScript thread.
class LibraryGate {
 public:
  LibraryGate() = default;
  LibraryGate(const LibraryGate&) = delete;
  LibraryGate& operator=(const LibraryGate&) = delete;

  class Shared {
   public:
    explicit Shared(LibraryGate& gate) : gate_(gate) { gate_.enterShared(); }
    ~Shared() { gate_.leaveShared(); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

   private:
    LibraryGate& gate_;
  };

  // One queued job, as its caller keeps track of it.
  class Ticket {
   public:
    explicit Ticket(std::function<void()> job) : job_(std::move(job)) {}

   private:
    friend class LibraryGate;
    enum class State { kQueued, kRunning, kDone, kWithdrawn };
    std::function<void()> job_;
    State state_ = State::kQueued;  // under the gate's lock
  };

  // Queues `job` behind the jobs already queued and returns at once; the job
  // is never run on this thread from here. The job must not throw.
  std::shared_ptr<Ticket> queue(std::function<void()> job);
  // Runs queued jobs on this thread for as long as the gate is free and jobs
  // are queued; returns at once when the gate is busy (the thread that frees
  // it runs them).
  void runQueued();
  // Runs queued jobs as runQueued does, and returns once `ticket`'s job has
  // run or been withdrawn.
  void waitFor(const Ticket& ticket);
  // Takes a job that has not started out of the queue, so that it never
  // runs. False when it has started or run already.
  bool withdraw(Ticket& ticket);

 private:
  void enterShared();
  void leaveShared();
  bool free() const { return !exclusiveRunning_ && sharedInside_ == 0; }
  // Runs queued jobs while nothing else holds the gate, with the lock
  // released around each.
  void dispatch(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  int sharedInside_ = 0;
  bool exclusiveRunning_ = false;
  std::deque<std::shared_ptr<Ticket>> queued_;
};

}  // namespace senscope
