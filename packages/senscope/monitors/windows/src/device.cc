#include "device.h"

#include "monitor_common/utf8_text.h"

namespace senscope::windows_monitor {

std::optional<std::size_t> Device::add(Kind kind, const std::string& label, const char* unit) {
  return addReading(kind, monitor_common::validUtf8WithoutZeros(label), unit);
}

void Device::refresh() {
  std::lock_guard<std::mutex> alone(refreshing_);
  sampled_.assign(readingCount(), std::nullopt);
  sample(sampled_);
  publishAll(sampled_);
}

}  // namespace senscope::windows_monitor
