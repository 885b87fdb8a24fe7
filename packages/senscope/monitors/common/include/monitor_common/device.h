#pragma once
// What a device of either library is to a status pass: a name, a fixed list
// of readings chosen when it is found (so the keys a pass sees never change),
// and the values its last refresh published, which GetReading copies out. A
// library's device adds how it cleans labels and how it refreshes.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "reading_record.h"

namespace senscope::monitor_common {

using Values = std::vector<std::optional<double>>;

class Device {
 public:
  explicit Device(std::string name) : name_(std::move(name)) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& name() const { return name_; }
  void rename(std::string name) { name_ = std::move(name); }
  std::size_t readingCount() const { return readings_.size(); }
  // The kinds, labels and units of the readings, one a line.
  std::string layout() const;

  // Fills the record and answers true when the reading at index has this
  // kind and a published value.
  bool reading(std::int32_t kind, std::int32_t index, ReadingRecord& record) const;

 protected:
  // Adds a reading and answers its index, or nothing once the device holds
  // as many readings as a status pass asks for. The label, already clean
  // text, is cut to fit the record with room for a number, then made unique
  // under the key the status document gives it: a second "Vcore Voltage" is
  // "Vcore Voltage 2", and a fan "CPU" beside a reading "Fan CPU" is "CPU 2".
  std::optional<std::size_t> addReading(std::int32_t kind, std::string_view label, const char* unit);

  // Publishes values (one per reading) in place of the last ones, and hands
  // the last ones back in values, so that a refresh can reuse the buffer.
  void publishAll(Values& values);

 private:
  struct Reading {
    std::int32_t kind;
    std::string label;
    const char* unit;
  };

  std::string name_;
  std::vector<Reading> readings_;
  std::set<std::string> keys_;  // the document keys of readings_
  mutable std::mutex publishing_;
  Values published_;
};

// Sets values[index] when the reading exists.
inline void put(Values& values, const std::optional<std::size_t>& index, double value) {
  if (index) values[*index] = value;
}

}  // namespace senscope::monitor_common
