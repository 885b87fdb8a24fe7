#pragma once
// One device: a fixed list of readings chosen when it is found, so the keys a
// status pass sees never change, and the values of its last refresh, which
// GetReading copies out. A reading that a refresh could not read has no
// value until one can, never a stale one.
#include <mutex>
#include <optional>
#include <string>

#include "counter_history.h"
#include "monitor_common/device.h"
#include "reading_kinds.h"

namespace senscope::windows_monitor {

using monitor_common::put;
using monitor_common::Values;

class Device : public monitor_common::Device {
 public:
  // `identity` tells one device from another across rescans ("disk 2",
  // an interface's LUID); `name` is the one it asks for.
  Device(std::string identity, std::string name)
      : monitor_common::Device(std::move(name)), identity_(std::move(identity)) {}

  const std::string& identity() const { return identity_; }

  // Samples the device's sources and publishes what they gave.
  void refresh();

  // Counters sampled by the library's sampler at its own spacing, whoever
  // polls: adds a sample taken at `now` to the device's history.
  virtual void tick(double /*now*/) {}
  // How far the device's history reaches back; as far as a window for a
  // device that keeps none.
  virtual double heldSeconds() const { return kWindowSeconds; }

 protected:
  // Adds a reading and answers its index; nothing once the device holds as
  // many readings as a status pass asks for. Labels are made valid UTF-8
  // without zero bytes, then unique under the key the status document will
  // give them.
  std::optional<std::size_t> add(Kind kind, const std::string& label, const char* unit);
  // Fills values (one per reading, all empty on entry). Refreshes of one
  // device never overlap, so an implementation may keep state between them.
  virtual void sample(Values& values) = 0;

 private:
  std::string identity_;
  std::mutex refreshing_;
  Values sampled_;  // guarded by refreshing_
};

}  // namespace senscope::windows_monitor
