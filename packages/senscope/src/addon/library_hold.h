#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <napi.h>

#include "library_gate.h"
#include "platform/dynamic_library.h"
#include "stop_signal.h"

namespace senscope {

// One instance's hold on the process-wide monitoring library: whether the
// instance is initialised, and whether it holds a share of the library's
// open state. The library is open for the process while any instance holds a
// share: an instance whose init opened it holds one until its deInit, a
// failed init of it, or its destruction. A deInit closes the library only
// when it gives up the last share; every init closes and reopens it, and the
// other holders keep theirs.
//
// Inits and deInits are jobs queued in the library's gate at the call, so
// they reach the library in call order, each open with the flags its own
// call passed. A job carries its environment's stop signal: once that
// environment is ending, its queued opens and closes make no library call,
// whichever thread runs them, and its running ones count as its calls inside
// the library (see StopSignal).
class LibraryHold {
 public:
  class PendingOpen;

  explicit LibraryHold(std::shared_ptr<StopSignal> stopSignal);
  // Gives up the share without closing: collecting an instance never closes
  // the library. An init asked for later would be overridden as by a deInit.
  ~LibraryHold();
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;

  // Any thread.
  bool inited() const;
  const std::atomic<bool>& initedFlag() const;

  // JavaScript thread: queues the load, bind, close and open of init(flags),
  // with the library loaded from `file` when one is named, and returns what
  // its request waits for and answers from. Skipped as a whole when a deInit
  // of the instance comes before it runs.
  std::shared_ptr<PendingOpen> queueOpen(std::uint32_t flags,
                                         std::optional<platform::NativePath> file);
  // JavaScript thread: deInit. The instance is not initialised from now on,
  // every init of it asked for before is overridden, and its share is given
  // up by a queued release, which closes the library when it was the last.
  // Never throws: when the host refuses the pool work that runs the release
  // (its environment is ending), the release stays queued and runs with the
  // next job or section of any environment.
  void release(Napi::Env env);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<StopSignal> stopSignal_;
  // Whether an init has been asked for since the last deInit, so that the
  // instance may hold a share that a deInit or the destructor gives up.
  bool mayHoldShare_ = false;
};

// An init's queued open, as its request keeps track of it.
class LibraryHold::PendingOpen {
 public:
  PendingOpen(std::shared_ptr<State> state, std::uint64_t deInitsBefore)
      : state_(std::move(state)), deInitsBefore_(deInitsBefore) {}

  // Pool thread: returns once the open has run or was skipped. When the
  // environment is stopping, an open that has not started is withdrawn.
  void await(bool stopping);
  // Takes the open out of the queue when it has not started.
  void withdraw();
  // JavaScript thread: the init's answer. True when its own open succeeded
  // and no deInit of the instance has come since the init was called,
  // whatever other inits did since: every time the same answer for the same
  // calls.
  bool answer() const;

 private:
  friend class LibraryHold;
  std::shared_ptr<State> state_;
  const std::uint64_t deInitsBefore_;
  std::shared_ptr<LibraryGate::Ticket> ticket_;
  std::shared_ptr<std::atomic<bool>> opened_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace senscope
