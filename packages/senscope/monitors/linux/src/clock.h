#pragma once
// The clock that windows of loads and rates are measured by: CLOCK_MONOTONIC,
// in seconds, which neither steps with the wall clock nor rounds to the
// 10 ms of /proc/uptime.
#include <time.h>

namespace senscope::linux_monitor {

inline double monotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace senscope::linux_monitor
