#include "device.h"

#include <cstring>
#include <string_view>

#include "clean_names.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

std::string documentKey(Kind kind, const std::string& label) {
  return kind == kFan && fanGetsPrefix(label) ? "Fan " + label : label;
}

void copyText(char* area, std::size_t size, std::string_view text) {
  const std::string_view clipped = clipUtf8(text, size - 1);
  std::memcpy(area, clipped.data(), clipped.size());
  area[clipped.size()] = '\0';
}

}  // namespace

std::array<std::atomic<std::int32_t>, kOther + 1> Device::readingBounds_{};
std::atomic<bool> Device::rescanWanted_{false};

std::optional<std::size_t> Device::add(Kind kind, const std::string& label, const char* unit) {
  if (readings_.size() >= static_cast<std::size_t>(senscope::kReadingIndices)) return std::nullopt;
  // The label as it fits the record, so that uniqueness holds for what is seen.
  const std::string base(clipUtf8(cleanName(label), kLabelBytes - 8));
  std::string unique = base;
  for (int n = 2; keys_.count(documentKey(kind, unique)); ++n) unique = base + " " + std::to_string(n);
  keys_.insert(documentKey(kind, unique));
  readings_.push_back({kind, unique, unit});
  // Raised before the device can be in any list a pass reads.
  std::atomic<std::int32_t>& bound = readingBounds_[static_cast<std::size_t>(kind)];
  const auto past = static_cast<std::int32_t>(readings_.size());
  for (std::int32_t seen = bound.load(); seen < past && !bound.compare_exchange_weak(seen, past);) {
  }
  return readings_.size() - 1;
}

std::string Device::layout() const {
  std::string text;
  for (const Reading& r : readings_) text += std::to_string(r.kind) + ' ' + r.label + ' ' + r.unit + '\n';
  return text;
}

void Device::refresh() {
  std::lock_guard<std::mutex> alone(refreshing_);
  // Both buffers keep their size from one refresh to the next: a refresh
  // allocates nothing.
  sampled_.assign(readings_.size(), std::nullopt);
  sample(sampled_);
  // A value that rounds to nothing is plain zero, never "-0".
  bool anyValue = false;
  for (std::optional<double>& value : sampled_) {
    if (value && *value == 0) value = 0.0;
    anyValue = anyValue || value.has_value();
  }
  if (hadValues_ && !anyValue) rescanWanted_.store(true);
  hadValues_ = anyValue;
  std::lock_guard<std::mutex> publish(publishing_);
  published_.swap(sampled_);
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

}  // namespace senscope::linux_monitor
