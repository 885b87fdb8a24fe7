#pragma once
// Time-stamped samples of a set of counters, taken by the library's sampler
// at a fixed spacing whoever polls, and the window a figure is taken over:
// from the newest sample at least kWindowSeconds older than the latest (or
// the oldest, while the history is younger) to the latest. Only the sampler
// adds samples, so no caller's polling moves another caller's window.
//
// Beside the window, a total per counter that never steps back: it starts at
// the counter's first value (its count since boot) and adds every change
// after; a counter that steps back (a reset, a device plugged in again)
// starts the window over and adds its new value, the count since the reset.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace senscope::windows_monitor {

inline constexpr double kWindowSeconds = 1.0;

using Counters = std::vector<std::uint64_t>;

class CounterHistory {
 public:
  struct Timed {
    double time = 0;
    Counters counters;
  };
  struct View {
    Timed base;
    Timed latest;
    Counters totals;
    double seconds() const { return latest.time - base.time; }
  };

  // Adds a sample taken at `time`; one no newer than the latest is ignored.
  void add(double time, Counters counters);
  // The latest read of the counters failed: no figures until one succeeds.
  void failed();
  // The window and the totals; nothing before the first sample, or while
  // the latest read failed.
  std::optional<View> view() const;
  // How long the samples held reach back from the latest; 0 when empty.
  double heldSeconds() const;

 private:
  mutable std::mutex lock_;
  std::deque<Timed> samples_;
  Counters totals_;
  bool failed_ = false;
};

// The histories of the devices by key ("disk \\?\...", "interface 7"), kept
// across closes and opens, so that an open of one caller does not restart
// the windows of the others. A scan claims the keys of its devices; the
// histories of devices that left go when a scan keeps only its own.
class HistoryStore {
 public:
  std::shared_ptr<CounterHistory> claim(const std::string& key);
  void keepOnly(const std::unordered_set<std::string>& keys);

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<CounterHistory>> histories_;
};

}  // namespace senscope::windows_monitor
