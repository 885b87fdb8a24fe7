#pragma once
// One system answer shared by every device of a source, read again only when
// it is older than kSampleSpacing: a pass over many interfaces or disks asks
// the system once, and callers within the spacing see the same sample.
#include <functional>
#include <memory>
#include <mutex>

#include "system_source.h"

namespace senscope::windows_monitor {

inline constexpr double kSampleSpacing = 0.05;  // seconds

template <typename T>
class SharedReading {
 public:
  struct Sample {
    double time = 0;
    Reply<T> reply;
  };

  // The latest sample, read now if there is none or it is older than the
  // spacing. Shared, not copied: a table of a thousand interfaces is read
  // once and looked at by each of their devices.
  std::shared_ptr<const Sample> get(double now, const std::function<Reply<T>()>& read) {
    std::lock_guard<std::mutex> alone(lock_);
    if (!sample_ || now - sample_->time >= kSampleSpacing || now < sample_->time) {
      sample_ = std::make_shared<const Sample>(Sample{now, read()});
    }
    return sample_;
  }

 private:
  std::mutex lock_;
  std::shared_ptr<const Sample> sample_;
};

}  // namespace senscope::windows_monitor
