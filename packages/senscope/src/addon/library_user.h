#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace senscope {

// One instance's use of the process-wide library: the flags it opens with,
// whether it is initialised, and whether it holds a share of the library's
// open state (see MonitorLibrary). The instance and the closes and opens it
// has queued share it, since those may run after the instance is gone.
class LibraryUser {
 public:
  static constexpr std::uint32_t kDefaultOpenFlags = 0x80040;

  std::atomic<std::uint32_t> openFlags{kDefaultOpenFlags};
  std::atomic<bool> inited{false};

  // JavaScript thread: how many deInits the instance has had so far.
  std::uint64_t deInitsSoFar() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deInits_;
  }
  // JavaScript thread: the instance is not initialised from now on, and
  // every init asked for before now is overridden.
  void deInit() {
    std::lock_guard<std::mutex> lock(mutex_);
    inited.store(false, std::memory_order_release);
    ++deInits_;
  }
  // Whether no deInit has come since the init that saw `deInitsBefore`.
  bool stillWanted(std::uint64_t deInitsBefore) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deInits_ == deInitsBefore;
  }
  // Records the outcome of an init, unless a deInit made after it was asked
  // for has the last word.
  void storeOutcome(bool opened, std::uint64_t deInitsBefore) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (deInits_ == deInitsBefore) inited.store(opened, std::memory_order_release);
  }

 private:
  friend class MonitorLibrary;

  // Orders deInit's clearing of `inited` against an init storing its
  // outcome. Held only for those few instructions.
  mutable std::mutex mutex_;
  std::uint64_t deInits_ = 0;
  // Guarded by the library's lock of shares.
  bool holdsShare_ = false;
};

}  // namespace senscope
