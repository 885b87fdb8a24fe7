#pragma once
// Loads and rates over a window, and the answers where no time or no counter
// change lies in it (right after open): rates of 0, loads since boot.
#include <algorithm>
#include <cstdint>

namespace senscope::windows_monitor {

inline constexpr double kMegabyte = 1e6;
inline constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;  // GiB: 2^30 bytes

// MB/s from two readings of a byte counter `seconds` apart.
inline double megabytesPerSecond(std::uint64_t from, std::uint64_t to, double seconds) {
  if (seconds <= 0 || to < from) return 0;
  return static_cast<double>(to - from) / seconds / kMegabyte;
}

// The share of `total` that was not idle, in percent, within [0, 100];
// nothing when no time passed.
inline bool busyShare(std::uint64_t idle, std::uint64_t total, double& percent) {
  if (total == 0) return false;
  const double busy = 1.0 - static_cast<double>(std::min(idle, total)) / static_cast<double>(total);
  percent = std::clamp(100.0 * busy, 0.0, 100.0);
  return true;
}

}  // namespace senscope::windows_monitor
