#pragma once
// Readings of a device whose values are the change of a counter over its
// window: rates (per second, scaled to the reading's unit) and loads (busy
// jiffies per jiffy, in percent). Each holds the window its scan claimed.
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

  RateReading() = default;
  RateReading(std::optional<std::size_t> at, WindowClaims& claims, const std::string& key, double by,
              double top = std::numeric_limits<double>::max())
      : index(at), window(claims.claim(key)), scale(by), ceiling(top) {}

  // A counter of a source sample taken at `time`; no counter, no value.
  void update(double time, std::optional<std::uint64_t> counter, Values& values) const {
    if (!counter) return;
    const CounterWindow::Change change = window->add({time, *counter, 0});
    if (index) values[*index] = std::clamp(CounterWindow::ratePerSecond(change, scale), 0.0, ceiling);
  }
};

struct LoadReading {
  std::optional<std::size_t> index;
  std::shared_ptr<CounterWindow> window;

  LoadReading() = default;
  LoadReading(std::optional<std::size_t> at, WindowClaims& claims, const std::string& key)
      : index(at), window(claims.claim(key)) {}

  void update(double time, const CpuTimes* times, Values& values) const {
    if (!times) return;
    const double load = CounterWindow::loadPercent(window->add({time, times->busy, times->total}));
    if (index) values[*index] = std::clamp(load, 0.0, 100.0);
  }
};

}  // namespace senscope::linux_monitor
