#include "device.h"

#include "clean_names.h"

namespace senscope::linux_monitor {

std::array<std::atomic<std::int32_t>, kOther + 1> Device::readingBounds_{};
std::atomic<bool> Device::rescanWanted_{false};

std::optional<std::size_t> Device::add(Kind kind, const std::string& label, const char* unit) {
  const std::optional<std::size_t> index = addReading(kind, cleanName(label), unit);
  if (!index) return std::nullopt;
  // Raised before the device can be in any list a pass reads.
  std::atomic<std::int32_t>& bound = readingBounds_[static_cast<std::size_t>(kind)];
  const auto past = static_cast<std::int32_t>(*index + 1);
  for (std::int32_t seen = bound.load(); seen < past && !bound.compare_exchange_weak(seen, past);) {
  }
  return index;
}

void Device::refresh() {
  std::lock_guard<std::mutex> alone(refreshing_);
  // Both buffers keep their size from one refresh to the next: a refresh
  // allocates nothing.
  sampled_.assign(readingCount(), std::nullopt);
  sample(sampled_);
  // A value that rounds to nothing is plain zero, never "-0".
  bool anyValue = false;
  for (std::optional<double>& value : sampled_) {
    if (value && *value == 0) value = 0.0;
    anyValue = anyValue || value.has_value();
  }
  if (hadValues_ && !anyValue) rescanWanted_.store(true);
  hadValues_ = anyValue;
  publishAll(sampled_);
}

void Device::feedWindows() {
  std::lock_guard<std::mutex> alone(refreshing_);
  // The refresh's buffer: it holds nothing a later refresh needs.
  sampled_.assign(readingCount(), std::nullopt);
  feed(sampled_);
}

}  // namespace senscope::linux_monitor
