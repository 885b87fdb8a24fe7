#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace senscope {

// Keeps closing and opening the monitoring library apart from every other
// call into it, and keeps closes and opens in the order they were asked for.
//
// Ordinary calls are made inside shared sections, which overlap freely. A
// status pass holds one section per device, not one per call, so the gate
// costs a lock per device and nothing per reading.
//
// Exclusive work (a close, a close-and-open) waits in one queue, in the order
// it was asked for. It starts once no shared section is open; while any is
// queued, no new shared section opens, so a pass gives way at its next device
// and a steady stream of passes cannot starve a close. Exclusive work comes in
// two forms:
//   - Exclusive, a section that blocks its thread until its turn (pool
//     threads: init);
//   - runOrQueue, which runs a job at once on the calling thread when the
//     gate is free, and otherwise leaves it queued, to be run by the thread
//     whose leaving frees the gate (the JavaScript thread: deInit, which must
//     never wait).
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

  class Exclusive {
   public:
    explicit Exclusive(LibraryGate& gate) : gate_(gate) { gate_.enterExclusive(); }
    ~Exclusive() { gate_.leaveExclusive(); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    LibraryGate& gate_;
  };

  // Runs `job` exclusively: now, on this thread, when nothing is inside or
  // queued (returns true); otherwise queues it behind the exclusive work
  // already queued and returns false at once. A queued job runs on whichever
  // thread frees the gate. The job must not throw.
  bool runOrQueue(std::function<void()> job);

 private:
  // One queued piece of exclusive work: a job to run, or a thread waiting in
  // enterExclusive for its turn.
  struct Pending {
    std::function<void()> job;
    bool* granted = nullptr;
  };

  void enterShared();
  void leaveShared();
  void enterExclusive();
  void leaveExclusive();
  // Hands the gate to queued exclusive work while nothing else holds it.
  // Queued jobs run here, on the calling thread, with the lock released.
  void dispatch(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  int sharedInside_ = 0;
  bool exclusiveRunning_ = false;
  std::deque<Pending> pending_;
};

}  // namespace senscope
