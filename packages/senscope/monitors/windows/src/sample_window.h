#pragma once
// Time-stamped samples of a counter set, and the window a figure is taken
// over: from the newest sample at least kWindowSeconds older than the latest
// one (or the oldest sample, while the history is younger) to the latest.
// Every caller reads the same window, whoever refreshed last, so two callers
// polling at different rates see the same figures.
#include <deque>
#include <utility>

namespace senscope::windows_monitor {

inline constexpr double kWindowSeconds = 1.0;

template <typename Counters>
class SampleWindow {
 public:
  struct Timed {
    double time;
    Counters counters;
  };

  // Adds a sample taken at `time`; one no newer than the latest is ignored.
  // A sample that does not continue the latest (a counter stepped back: a
  // reset, a wrap, a device plugged in again) starts the window over.
  template <typename Continues>
  void add(double time, Counters counters, Continues continues) {
    if (!samples_.empty()) {
      if (time <= samples_.back().time) return;
      if (!continues(samples_.back().counters, counters)) samples_.clear();
    }
    samples_.push_back({time, std::move(counters)});
    // Keep the newest sample at least the window older than the latest, and
    // everything after it.
    while (samples_.size() > 2 && time - samples_[1].time >= kWindowSeconds) samples_.pop_front();
  }

  bool empty() const { return samples_.empty(); }
  const Timed& latest() const { return samples_.back(); }
  // Equal to latest() while there is only one sample.
  const Timed& base() const { return samples_.front(); }

 private:
  std::deque<Timed> samples_;
};

}  // namespace senscope::windows_monitor
