/*
 * Keeps a device's list of readings apart from the values last published for them, the two joined
 * by index. The mutex covers only the values, so readings must be added before other threads ask
 * for them. After that publishAll replaces a whole pass at once and reading() answers from the
 * latest.
 */
#include "monitor_common/device.h"

#include "monitor_common/utf8_text.h"
#include "status_pass_rules.h"

namespace senscope::monitor_common {

std::optional<std::size_t> Device::addReading(std::int32_t kind, std::string_view label, const char* unit) {
  if (readings_.size() >= static_cast<std::size_t>(senscope::kReadingIndices)) return std::nullopt;
  // The label as it fits the record, so that uniqueness holds for what is seen.
  const std::string base(clipUtf8(label, senscope::kLabelBytes - 8));
  // Tried against the document key, not the bare label, as that is what must differ: with "Load"
  // taken, the next becomes "Load 2". The 8 bytes clipped above leave room for the number.
  std::string unique = base;
  for (int n = 2; keys_.count(status_rules::documentKey(kind, unique)); ++n) unique = base + " " + std::to_string(n);
  keys_.insert(status_rules::documentKey(kind, unique));
  readings_.push_back({kind, unique, unit});
  return readings_.size() - 1;
}

std::string Device::layout() const {
  std::string text;
  for (const Reading& r : readings_) text += std::to_string(r.kind) + ' ' + r.label + ' ' + r.unit + '\n';
  return text;
}

void Device::publishAll(Values& values) {
  std::lock_guard<std::mutex> publish(publishing_);
  published_.swap(values);
}

bool Device::reading(std::int32_t kind, std::int32_t index, ReadingRecord& record) const {
  if (index < 0 || static_cast<std::size_t>(index) >= readings_.size()) return false;
  const Reading& wanted = readings_[static_cast<std::size_t>(index)];
  if (wanted.kind != kind) return false;
  double value = 0;
  {
    std::lock_guard<std::mutex> read(publishing_);
    // Without a value in the latest pass the answer is false and the record stays untouched.
    if (static_cast<std::size_t>(index) >= published_.size() || !published_[index]) return false;
    value = *published_[index];
  }
  record.valid = 1;
  record.value = value;
  copyText(record.unit, sizeof record.unit, wanted.unit);
  copyText(record.label, sizeof record.label, wanted.label);
  return true;
}

}  // namespace senscope::monitor_common
