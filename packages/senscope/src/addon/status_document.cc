#include "status_document.h"

#include <utility>

namespace senscope {

void DeviceReadings::enterNumber(const std::string& key, double value) {
  value_[key] = value;
}

void DeviceReadings::enterFlag(const std::string& key, bool yes) {
  value_[key] = yes ? "Yes" : "No";
}

void StatusDocument::enterDevice(const std::string& name, DeviceReadings&& readings) {
  root_[name] = std::move(readings.value_);
}

std::string StatusDocument::text() const {
  return root_.dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore);
}

}  // namespace senscope
