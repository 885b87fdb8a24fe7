#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace senscope {

// The readings of one device: keys in ascending byte order, each entered once
// (a later entry replaces the earlier one). Null until the first reading.
class DeviceReadings {
 public:
  void enterNumber(const std::string& key, double value);
  // The two texts of a yes/no reading.
  void enterFlag(const std::string& key, bool yes);

 private:
  friend class StatusDocument;
  nlohmann::json value_;
};

// The status document: device names mapped to their readings, or to null for
// a device with no reading; null as a whole while no device is entered.
class StatusDocument {
 public:
  // Inserts or replaces the device's entry in full.
  void enterDevice(const std::string& name, DeviceReadings&& readings);
  // Compact text: no white space, non-ASCII kept raw, invalid UTF-8 dropped,
  // non-finite numbers as null.
  std::string text() const;

 private:
  nlohmann::json root_;
};

}  // namespace senscope
