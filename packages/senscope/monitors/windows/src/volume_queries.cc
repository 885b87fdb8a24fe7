#include "volume_queries.h"

#include <chrono>
#include <thread>

namespace senscope::windows_monitor {

void VolumeQueries::startQuery(std::shared_ptr<Slot> slot, VolumeQuery query, double now) {
  std::thread([shared = shared_, slot = std::move(slot), query = std::move(query), now] {
    Reply<VolumeSpace> reply = Reply<VolumeSpace>::failed("the query failed");
    try {
      reply = query();
    } catch (...) {
    }
    std::lock_guard<std::mutex> done(shared->lock);
    slot->asking = false;
    slot->answer = Answer{now, std::move(reply)};
    shared->answered.notify_all();
  }).detach();
}

void VolumeQueries::ask(const std::vector<std::string>& roots, double now,
                        const std::function<VolumeQuery(const std::string&)>& make, bool wait) {
  std::vector<std::shared_ptr<Slot>> asked;
  std::unique_lock<std::mutex> lock(shared_->lock);
  for (const std::string& root : roots) {
    std::shared_ptr<Slot>& slot = shared_->slots[root];
    if (!slot) slot = std::make_shared<Slot>();
    if (slot->asking || (slot->answer && now - slot->answer->time < kRenewSeconds && now >= slot->answer->time)) {
      continue;
    }
    VolumeQuery query = make(root);
    slot->asking = true;
    asked.push_back(slot);
    // The thread holds the shared state and its slot, never this object.
    try {
      startQuery(slot, std::move(query), now);
    } catch (...) {  // no thread to be had: asked again at the next sample
      slot->asking = false;
      asked.pop_back();
    }
  }
  if (!wait || asked.empty()) return;
  shared_->answered.wait_for(lock, std::chrono::duration<double>(kBudgetSeconds), [&] {
    for (const auto& slot : asked) {
      if (slot->asking) return false;
    }
    return true;
  });
}

std::optional<VolumeQueries::Answer> VolumeQueries::latest(const std::string& root) const {
  std::lock_guard<std::mutex> lock(shared_->lock);
  const auto it = shared_->slots.find(root);
  return it == shared_->slots.end() ? std::nullopt : it->second->answer;
}

void VolumeQueries::keepOnly(const std::vector<std::string>& roots) {
  std::lock_guard<std::mutex> lock(shared_->lock);
  std::unordered_map<std::string, std::shared_ptr<Slot>> kept;
  for (const std::string& root : roots) {
    if (auto it = shared_->slots.find(root); it != shared_->slots.end()) kept.insert(*it);
  }
  shared_->slots = std::move(kept);
}

}  // namespace senscope::windows_monitor
