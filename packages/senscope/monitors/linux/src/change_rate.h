#pragma once
// How fast a counter moved against a base, times multiplier over divisor, (time, or CPU jiffies) between two
// samples. The first sample only sets the start. A sample whose base has not
// moved (two refreshes within one clock tick) keeps the last answer, and so
// does one where the counter or the base went backwards (a counter reset, or
// the kernel's iowait figure stepping back), which also starts over from it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "device.h"

namespace senscope::linux_monitor {

class ChangeRate {
 public:
  std::optional<double> update(std::optional<std::uint64_t> counter, std::optional<double> base,
                               double multiplier, double divisor) {
    if (!counter || !base) return std::nullopt;
    if (!lastCounter_ || !lastBase_ || *counter < *lastCounter_ || *base < *lastBase_) {
      lastCounter_ = counter;
      lastBase_ = base;
      return last_;
    }
    if (*base == *lastBase_) return last_;
    last_ = static_cast<double>(*counter - *lastCounter_) * multiplier / (*base - *lastBase_) / divisor;
    lastCounter_ = counter;
    lastBase_ = base;
    return last_;
  }

 private:
  std::optional<std::uint64_t> lastCounter_;
  std::optional<double> lastBase_;
  std::optional<double> last_;
};

// A reading of a device whose value is a ChangeRate, kept within [0, ceiling].
struct RateReading {
  std::optional<std::size_t> index;
  ChangeRate rate;

  void update(std::optional<std::uint64_t> counter, std::optional<double> base, double multiplier,
              double divisor, Values& values, double ceiling = std::numeric_limits<double>::max()) {
    const std::optional<double> value = rate.update(counter, base, multiplier, divisor);
    if (index && value) values[*index] = std::clamp(*value, 0.0, ceiling);
  }
};

}  // namespace senscope::linux_monitor
