#pragma once
// Readings of a device whose values are the change of a counter over its
// window: rates (per second, scaled to the reading's unit) and loads (busy
// jiffies per jiffy, in percent), each with the totals beside it that only
// grow (bytes, seconds). Each holds the window its scan claimed.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "counter_window.h"
#include "device.h"
#include "proc_parsers.h"

namespace senscope::linux_monitor {

struct RateReading {
  std::optional<std::size_t> index;
  std::shared_ptr<CounterWindow> window;
  double scale = 1;  // from counter units per second to the reading's unit
  double ceiling = std::numeric_limits<double>::max();
  std::optional<std::size_t> total;  // the counter's total, times totalScale
  double totalScale = 1;

  RateReading() = default;
  RateReading(std::optional<std::size_t> at, WindowClaims& claims, const std::string& key, double by,
              double top = std::numeric_limits<double>::max())
      : index(at), window(claims.claim(key)), scale(by), ceiling(top) {}

  // A counter of a source sample taken at `time`; no counter, no value.
  void update(double time, std::optional<std::uint64_t> counter, Values& values) const {
    if (!counter) return;
    const CounterWindow::Change change = window->add({time, *counter, 0});
    if (index) values[*index] = std::clamp(CounterWindow::ratePerSecond(change, scale), 0.0, ceiling);
    if (total) values[*total] = static_cast<double>(change.totalCount) * totalScale;
  }

  RateReading& withTotal(std::optional<std::size_t> at, double by) {
    total = at;
    totalScale = by;
    return *this;
  }
};

struct LoadReading {
  std::optional<std::size_t> index;
  std::shared_ptr<CounterWindow> window;
  // The totals of busy and of all jiffies, in seconds.
  std::optional<std::size_t> busyTime, totalTime;
  double jiffiesPerSecond = 100;

  LoadReading() = default;
  LoadReading(std::optional<std::size_t> at, WindowClaims& claims, const std::string& key)
      : index(at), window(claims.claim(key)) {}

  void update(double time, const CpuTimes* times, Values& values) const {
    if (!times) return;
    const CounterWindow::Change change = window->add({time, times->busy, times->total});
    if (index) values[*index] = std::clamp(CounterWindow::loadPercent(change), 0.0, 100.0);
    if (busyTime) values[*busyTime] = static_cast<double>(change.totalCount) / jiffiesPerSecond;
    if (totalTime) values[*totalTime] = static_cast<double>(change.totalBase) / jiffiesPerSecond;
  }

  LoadReading& withTimes(std::optional<std::size_t> busy, std::optional<std::size_t> all, double ticks) {
    busyTime = busy;
    totalTime = all;
    jiffiesPerSecond = ticks;
    return *this;
  }
};

}  // namespace senscope::linux_monitor
