#include "library_hold.h"

#include <mutex>
#include <utility>

#include "library_jobs.h"
#include "monitor_library.h"

namespace senscope {

namespace {

// The number of shares held in the process. Never destroyed, like the
// library's binding: pool threads may still run jobs while the process ends.
struct Shares {
  std::mutex mutex;
  int held = 0;
};

Shares& processShares() {
  static Shares* const shares = new Shares();
  return *shares;
}

}  // namespace

// Shared by the instance and the jobs it has queued, which may run after the
// instance is gone.
struct LibraryHold::State {
  std::atomic<bool> inited{false};

  std::uint64_t deInitsSoFar() const {
    std::lock_guard<std::mutex> lock(mutex);
    return deInits;
  }
  // The instance is not initialised from now on, and every init asked for
  // before now is overridden.
  void deInit() {
    std::lock_guard<std::mutex> lock(mutex);
    inited.store(false, std::memory_order_release);
    ++deInits;
  }
  // Whether no deInit has come since the init that saw `deInitsBefore`.
  bool stillWanted(std::uint64_t deInitsBefore) const { return deInitsSoFar() == deInitsBefore; }
  // Records the outcome of an init, unless a deInit made after it was asked
  // for has the last word.
  void storeOutcome(bool opened, std::uint64_t deInitsBefore) {
    std::lock_guard<std::mutex> lock(mutex);
    if (deInits == deInitsBefore) inited.store(opened, std::memory_order_release);
  }

  // Takes or gives up the share; true when that gave up the last one in the
  // process. A destroyed instance takes none, so an open that was under way
  // when it went cannot leave a share that nothing gives up.
  bool setShare(bool holds) {
    Shares& shares = processShares();
    std::lock_guard<std::mutex> lock(shares.mutex);
    if (holds && gone) return false;
    if (holdsShare == holds) return false;
    holdsShare = holds;
    shares.held += holds ? 1 : -1;
    return shares.held == 0;
  }
  void destroyed() {
    std::lock_guard<std::mutex> lock(processShares().mutex);
    gone = true;
  }

 private:
  // Orders a deInit's clearing of `inited` against an init storing its
  // outcome. Held only for those few instructions.
  mutable std::mutex mutex;
  std::uint64_t deInits = 0;
  // Under the process's lock of shares.
  bool holdsShare = false;
  bool gone = false;
};

LibraryHold::LibraryHold(std::shared_ptr<StopSignal> stopSignal)
    : state_(std::make_shared<State>()), stopSignal_(std::move(stopSignal)) {}

LibraryHold::~LibraryHold() {
  state_->deInit();
  state_->destroyed();
  if (mayHoldShare_) state_->setShare(false);
}

bool LibraryHold::inited() const {
  return state_->inited.load(std::memory_order_acquire);
}

const std::atomic<bool>& LibraryHold::initedFlag() const {
  return state_->inited;
}

std::shared_ptr<LibraryHold::PendingOpen> LibraryHold::queueOpen(
    std::uint32_t flags, std::optional<platform::NativePath> file) {
  const std::uint64_t deInitsBefore = state_->deInitsSoFar();
  auto pending = std::make_shared<PendingOpen>(state_, deInitsBefore);
  pending->ticket_ = MonitorLibrary::process().queue(
      [state = state_, stop = stopSignal_, opened = pending->opened_, flags, file = std::move(file),
       deInitsBefore](MonitorLibrary::Exclusive& library) {
        const CallsInside::Stretch counted(&stop->callsInside());
        if (stop->stopping() || !state->stillWanted(deInitsBefore)) return;
        if (!(file ? library.bind(*file) : library.bind())) {
          state->setShare(false);
          state->storeOutcome(false, deInitsBefore);
          return;
        }
        library.close();
        const bool succeeded = library.open(flags);
        // Even when a deInit came during the open, the share is taken: that
        // deInit's release comes next and gives it up.
        state->setShare(succeeded);
        state->storeOutcome(succeeded, deInitsBefore);
        opened->store(succeeded, std::memory_order_release);
      });
  mayHoldShare_ = true;
  return pending;
}

void LibraryHold::release(Napi::Env env) {
  state_->deInit();
  if (!mayHoldShare_) return;
  mayHoldShare_ = false;
  MonitorLibrary::process().queue([state = state_, stop = stopSignal_](MonitorLibrary::Exclusive& library) {
    const CallsInside::Stretch counted(&stop->callsInside());
    if (state->setShare(false) && !stop->stopping()) library.close();
  });
  try {
    queueLibraryJobs(env);
  } catch (const Napi::Error&) {
    // The release stays queued for the next thread that uses the gate.
  }
}

void LibraryHold::PendingOpen::await(bool stopping) {
  MonitorLibrary& library = MonitorLibrary::process();
  if (stopping && library.withdraw(*ticket_)) return;
  library.waitFor(*ticket_);
}

void LibraryHold::PendingOpen::withdraw() {
  MonitorLibrary::process().withdraw(*ticket_);
}

bool LibraryHold::PendingOpen::answer() const {
  return opened_->load(std::memory_order_acquire) && state_->stillWanted(deInitsBefore_);
}

}  // namespace senscope
