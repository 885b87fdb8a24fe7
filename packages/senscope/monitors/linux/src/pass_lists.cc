/*
 * Keeps one device list per thread, stamped with the generation it was kept in. find gives the
 * list out only while that stamp is current. newGeneration moves the number on and then empties
 * the registered entries; an exiting thread takes its own off the register.
 */
#include "pass_lists.h"

#include <algorithm>
#include <thread>

namespace senscope::linux_monitor {

PassLists::Entry::~Entry() {
  if (owner) owner->forget(this);
}

void PassLists::keep(std::shared_ptr<const Registry> devices) {
  Entry& entry = entries_.get();
  if (!entry.owner) {
    std::lock_guard<std::mutex> guard(lock_);
    all_.push_back(&entry);
    entry.owner = this;
  }
  entry.generation = generation_.load();
  entry.devices = std::move(devices);
}

const Registry* PassLists::find() const {
  const Entry* entry = entries_.find();
  if (!entry || !entry->devices || entry->generation != generation_.load()) return nullptr;
  return entry->devices.get();
}

void PassLists::newGeneration() {
  // Comes before the wait below: a borrow that starts from here on finds its stamp old and leaves
  // the list alone.
  ++generation_;
  std::lock_guard<std::mutex> guard(lock_);
  for (Entry* entry : all_) {
    // A borrow that began before the new generation ends within a copy of a
    // name or a reading.
    while (entry->inUse.load()) std::this_thread::yield();
    entry->devices.reset();
  }
}

void PassLists::forget(Entry* entry) {
  std::lock_guard<std::mutex> guard(lock_);
  all_.erase(std::remove(all_.begin(), all_.end(), entry), all_.end());
}

}  // namespace senscope::linux_monitor
