#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace senscope {

// Device indices a status pass skips. Concurrent passes of one instance look
// it up and extend it, so every access takes the lock.
class ExcludedDevices {
 public:
  bool contains(std::int32_t device) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_.count(device) != 0;
  }
  void add(std::int32_t device) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.insert(device);
  }
  std::vector<std::int32_t> snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {devices_.begin(), devices_.end()};
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::int32_t> devices_;
};

}  // namespace senscope
