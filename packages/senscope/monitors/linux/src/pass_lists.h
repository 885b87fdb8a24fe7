#pragma once
// The device list that each thread's status pass counted, kept per thread so
// that the name and reading calls of a pass take no lock. Each open and
// close of the library starts a new generation and drops every thread's
// list at once: a list holds devices, and with them the root's descriptor,
// the sources and the slow-file readers, which must not outlive the close on
// the pool threads that happen to run no further pass.
//
// A call without the lock marks its thread's list in use while it reads it.
// The drop waits for a list in use (a read of published values, never
// longer) and takes the others away at once. The mark is one ordered store
// to a cache line of the thread's own: no lock, and nothing that other
// threads' passes write.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "per_thread.h"
#include "registry.h"

namespace senscope::linux_monitor {

class PassLists {
 public:
  PassLists() = default;
  PassLists(const PassLists&) = delete;
  PassLists& operator=(const PassLists&) = delete;

  // Keeps `devices` as this thread's list in the current generation. Never at
  // the same time as newGeneration (the library's lock is shared).
  void keep(std::shared_ptr<const Registry> devices);
  // This thread's list when it was kept in the current generation, or
  // nothing. Never at the same time as newGeneration.
  const Registry* find() const;

  // Calls use(list) with this thread's list of the current generation, or
  // use(nullptr), at any time and without the lock; newGeneration waits
  // while it runs. `use` must not wait for the library's lock.
  template <typename Use>
  auto borrow(Use&& use) {
    Entry* entry = entries_.find();
    if (!entry) return use(nullptr);
    // In use before the generation is looked at: a newGeneration that did
    // not see the mark has moved the generation on before this looks, and
    // may be dropping the list, which is then not touched.
    entry->inUse.store(true);
    const InUse done{*entry};
    const bool current = entry->generation == generation_.load();
    return use(current && entry->devices ? entry->devices.get() : nullptr);
  }

  // Starts a new generation and drops every thread's list, under the
  // library's lock held alone (at open and at close).
  void newGeneration();

 private:
  struct alignas(64) Entry {
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();  // at its thread's exit
    std::atomic<bool> inUse{false};
    std::uint64_t generation = 0;
    std::shared_ptr<const Registry> devices;
    PassLists* owner = nullptr;  // set once the entry is among all_
  };
  struct InUse {
    Entry& entry;
    ~InUse() { entry.inUse.store(false, std::memory_order_release); }
  };

  void forget(Entry* entry);

  std::atomic<std::uint64_t> generation_{0};
  PerThread<Entry> entries_;
  std::mutex lock_;
  std::vector<Entry*> all_;  // every thread's entry, under lock_
};

}  // namespace senscope::linux_monitor
