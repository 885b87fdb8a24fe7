#pragma once
// An open monitor: the sources, the devices they found, rescans, the
// sampler of their counters, and the details text.
//
// The sampler adds a sample of every counter to its device's history each
// kTickSeconds, on a thread of its own, so windows do not depend on who
// polls how often; histories live in a store that outlives the monitor, so
// an open keeps the windows the one before built. An open waits until every
// history reaches back kFirstWindowSeconds, so the first pass gives loads and
// rates over that much rather than since boot.
//
// Devices come and go: a pass's GetDeviceCount rescans when the last scan is
// a second old or more, and fixes the device list that this thread's calls
// see until its next GetDeviceCount, so the count and the names one pass
// sees always agree, whatever other passes do meanwhile. A device that is
// still there keeps its object, name and windows.
//
// The 4,096 reading calls per device of a pass find their device through a
// pointer the thread keeps, with no lock and no reference count: a thread
// checks its list's generation before using it, and a list a trim takes out
// of use is freed only once every caller of the entry gate that might have
// seen it has left. A trim waits for no one: while a slow refresh is inside,
// the lists it might hold are kept, and other passes go on.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "counter_history.h"
#include "entry_gate.h"
#include "sources.h"
#include "system_source.h"

namespace senscope::windows_monitor {

inline constexpr double kRescanSeconds = 1.0;
inline constexpr double kTickSeconds = 0.25;
inline constexpr double kFirstWindowSeconds = 0.25;

// Whether the monitor runs its sampler on a thread; without, tick() samples.
enum class Sampling { kThread, kByCaller };

class Monitor {
 public:
  // `gate` is the one every call into the monitor comes through;
  // `histories` keeps the devices' counter histories across monitors.
  Monitor(std::unique_ptr<SystemSource> system, EntryGate& gate, HistoryStore& histories,
          Sampling sampling = Sampling::kByCaller);
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // GetDeviceCount: rescans when due; the list this thread sees from now on.
  // Takes lists beyond the latest few out of use, and frees those that no
  // caller can still hold.
  int beginPass();
  // The device at index in this thread's list (the latest list on a thread
  // whose list is gone or that began no pass); null when there is none.
  // Valid while the calling thread stays inside the gate.
  Device* device(int index) const;
  std::string details() const;

  // Whether lists are kept beyond the latest few, in use or waiting to be freed.
  bool wantsTrim() const;

  // Adds a sample of every counter of the latest list's devices.
  void tick();

 private:
  struct Listing {
    std::uint64_t generation;
    DeviceList devices;
  };
  // A list out of use since the gate's period `period`.
  struct Retired {
    std::uint64_t period;
    std::unique_ptr<const Listing> listing;
  };

  void trim();
  void settleFirstWindow();
  void runSampler();
  void scan();  // with scanning_ held
  std::string composeDetails(const DeviceList& devices) const;
  const Listing& listingOfThisThread() const;
  DeviceList latestDevices() const;

  // Declared in the order of their lifetimes: devices refer to their
  // sources' shared readings and to the system, so they go first.
  std::unique_ptr<SystemSource> system_;
  HistoryStore& histories_;
  SystemFacts facts_;
  std::vector<std::unique_ptr<Source>> sources_;
  const std::uint64_t id_;
  EntryGate& gate_;

  std::mutex scanning_;
  double lastScan_ = 0;
  std::uint64_t nextGeneration_ = 1;

  mutable std::mutex publishing_;
  // The lists of devices, newest last: a pass that began on one of them goes
  // on with it. A new one is made only when the devices changed.
  std::deque<std::unique_ptr<const Listing>> listings_;
  std::deque<Retired> retired_;  // oldest first
  std::atomic<std::uint64_t> oldestKept_{0};
  // The one list while there is only one, which every thread sees: the
  // common case needs no look at the thread's own.
  std::atomic<const Listing*> sole_{nullptr};
  std::string details_;

  // The sampler thread, last: it ends before anything it uses.
  std::mutex sampling_;
  std::condition_variable stopSampling_;
  bool stopping_ = false;  // guarded by sampling_
  std::thread sampler_;
};

}  // namespace senscope::windows_monitor
