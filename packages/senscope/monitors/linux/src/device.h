#pragma once
// One device of a scan: a fixed list of readings found by the scan, and the
// values of its last refresh. GetReading only ever looks at those values, so a
// status pass never waits on a file in the middle of a device.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "monitor_common/device.h"
#include "reading_kinds.h"
#include "reading_record.h"

namespace senscope::linux_monitor {

using monitor_common::Values;

class Device : public monitor_common::Device {
 public:
  using monitor_common::Device::Device;

  // Reads the device's sources once and publishes what they gave: a reading
  // its sources gave no value has none until a refresh gives it one.
  void refresh();
  // Adds the device's counters to their windows without publishing a value:
  // the rescan thread's samples, which keep every window's history dense
  // whoever refreshes and however rarely.
  void feedWindows();

  // False when no device ever made in this process has a reading of this
  // kind at this index or past it: most of a pass's reading calls, answered
  // without looking for the device.
  static bool anyMayHave(std::int32_t kind, std::int32_t index) {
    if (kind < 1 || kind > kOther) return false;
    return index < readingBounds_[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
  }
  // Set by a refresh that found no value at all where the one before found
  // some (a device that left, most likely): the rescan thread then takes its
  // census at once instead of at its next round.
  static std::atomic<bool>& rescanWanted() { return rescanWanted_; }

 protected:
  // Adds a reading and answers its index, or nothing once the device holds
  // as many readings as a status pass asks for. Labels are made valid UTF-8
  // without control bytes, then unique under the key the status document
  // will give them.
  std::optional<std::size_t> add(Kind kind, const std::string& label, const char* unit);
  // Fills values (one per reading, all empty on entry) from the sources.
  // Refreshes of one device never run at the same time, so an implementation
  // may keep state from one sample to the next.
  virtual void sample(Values& values) = 0;
  // Adds the counters of the sources to the windows (values as for sample,
  // and thrown away); devices without windows do nothing.
  virtual void feed(Values& /*values*/) {}

 private:
  // By kind: one past the highest index of a reading of that kind, over
  // every device made; only ever raised.
  static std::array<std::atomic<std::int32_t>, kOther + 1> readingBounds_;
  static std::atomic<bool> rescanWanted_;

  std::mutex refreshing_;
  Values sampled_;          // guarded by refreshing_
  bool hadValues_ = false;  // guarded by refreshing_
};

}  // namespace senscope::linux_monitor
