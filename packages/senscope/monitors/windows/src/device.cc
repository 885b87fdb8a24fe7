#include "device.h"

#include "text.h"

namespace senscope::windows_monitor {

std::optional<std::size_t> Device::add(Kind kind, const std::string& label, const char* unit) {
  if (readings_.size() >= static_cast<std::size_t>(senscope::kReadingIndices)) return std::nullopt;
  // Unique as it fits the record, with room for a number.
  const std::string base(clipUtf8(validUtf8(label), senscope::kLabelBytes - 8));
  std::string unique = base;
  for (int n = 2; labels_.count(unique); ++n) unique = base + " " + std::to_string(n);
  labels_.insert(unique);
  readings_.push_back({kind, unique, unit});
  return readings_.size() - 1;
}

void Device::refresh() {
  std::lock_guard<std::mutex> alone(refreshing_);
  Values values(readings_.size());
  sample(values);
  std::lock_guard<std::mutex> publish(publishing_);
  published_.resize(readings_.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i]) published_[i] = values[i];
  }
}

bool Device::reading(std::int32_t kind, std::int32_t index, ReadingRecord& record) const {
  if (index < 0 || static_cast<std::size_t>(index) >= readings_.size()) return false;
  const Reading& wanted = readings_[static_cast<std::size_t>(index)];
  if (wanted.kind != kind) return false;
  double value = 0;
  {
    std::lock_guard<std::mutex> read(publishing_);
    if (static_cast<std::size_t>(index) >= published_.size() || !published_[index]) return false;
    value = *published_[index];
  }
  record.valid = 1;
  record.value = value;
  copyText(record.unit, sizeof record.unit, wanted.unit);
  copyText(record.label, sizeof record.label, wanted.label);
  return true;
}

std::optional<double> Device::value(const std::string& label) const {
  for (std::size_t i = 0; i < readings_.size(); ++i) {
    if (readings_[i].label != label) continue;
    std::lock_guard<std::mutex> read(publishing_);
    return i < published_.size() ? published_[i] : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace senscope::windows_monitor
