#pragma once
// One device: a fixed list of readings chosen when it is found, so the keys a
// status pass sees never change, and the values of its last refresh, which
// GetReading copies out. A reading that a refresh could not read keeps its
// last value.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reading_kinds.h"
#include "reading_record.h"

namespace senscope::windows_monitor {

using Values = std::vector<std::optional<double>>;

class Device {
 public:
  // `identity` tells one device from another across rescans ("disk 2",
  // an interface's LUID); `name` is the one it asks for.
  Device(std::string identity, std::string name) : identity_(std::move(identity)), name_(std::move(name)) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& identity() const { return identity_; }
  const std::string& name() const { return name_; }
  void rename(std::string name) { name_ = std::move(name); }
  std::size_t readingCount() const { return readings_.size(); }

  // Samples the device's sources and publishes what they gave.
  void refresh();
  // Fills the record and answers true when the reading at index has this
  // kind and has a value.
  bool reading(std::int32_t kind, std::int32_t index, ReadingRecord& record) const;
  // The published value of the reading with this label, for tests.
  std::optional<double> value(const std::string& label) const;

 protected:
  // Adds a reading and answers its index; nothing once the device holds as
  // many readings as a status pass asks for. Labels are made unique.
  std::optional<std::size_t> add(Kind kind, const std::string& label, const char* unit);
  // Fills values (one per reading, all empty on entry). Refreshes of one
  // device never overlap, so an implementation may keep state between them.
  virtual void sample(Values& values) = 0;

 private:
  struct Reading {
    Kind kind;
    std::string label;
    const char* unit;
  };

  std::string identity_;
  std::string name_;
  std::vector<Reading> readings_;
  std::set<std::string> labels_;
  std::mutex refreshing_;
  mutable std::mutex publishing_;
  Values published_;
};

// Sets values[index] when the reading exists.
inline void put(Values& values, const std::optional<std::size_t>& index, double value) {
  if (index) values[*index] = value;
}

}  // namespace senscope::windows_monitor
