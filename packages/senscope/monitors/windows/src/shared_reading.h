#pragma once
// One system answer shared by every device of a source, read again only when
// it is older than kSampleSpacing: a pass over many interfaces or disks asks
// the system once, and callers within the spacing see the same sample.
#include <functional>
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

  // The latest sample, read now if there is none or it is older than the spacing.
  Sample get(double now, const std::function<Reply<T>()>& read) {
    std::lock_guard<std::mutex> alone(lock_);
    if (!taken_ || now - sample_.time >= kSampleSpacing || now < sample_.time) {
      sample_ = Sample{now, read()};
      taken_ = true;
    }
    return sample_;
  }

 private:
  std::mutex lock_;
  bool taken_ = false;
  Sample sample_;
};

}  // namespace senscope::windows_monitor
