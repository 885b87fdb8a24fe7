#include "registry.h"

#include <string_view>

#include "clean_names.h"
#include "reading_record.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// A status pass reads devices with these names once and skips them after
// that; none of ours is slow to read, so none may carry them.
bool screenedByStatusPass(std::string_view name) {
  for (std::string_view prefix : {"S.M.A.R.T.:", "Drive:", "Corsair Commander CORE"}) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

void Registry::add(std::unique_ptr<Device> device) {
  if (!device || device->readingCount() == 0) return;
  std::string base = cleanName(device->name());
  if (base.empty()) base = "Device";
  if (screenedByStatusPass(base)) base = "Sensors " + base;
  // Unique as the status pass reads them: within its name area, with room for a number.
  base = std::string(clipUtf8(base, senscope::kDeviceNameBytes - 16));
  std::string unique = base;
  if (names_.count(unique)) {
    // Twins of one name count on from the last number given, so n of them
    // cost n look-ups, not n squared.
    int& next = nextNumber_.try_emplace(base, 2).first->second;
    do unique = base + " " + std::to_string(next++);
    while (names_.count(unique));
  }
  names_.insert(unique);
  device->rename(unique);
  devices_.push_back(std::move(device));
}

Device* Registry::device(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return devices_[static_cast<std::size_t>(index)].get();
}

void Registry::machineFact(const std::string& name, const std::string& value) {
  facts_.push_back(name + ": " + value);
}

void Registry::sourceFound(const std::string& where, const std::string& what) {
  found_.push_back(where + ": " + what);
}

void Registry::sourceMissing(const std::string& where, const std::string& what) {
  missing_.push_back(where + " (" + what + ")");
}

void Registry::composeDetails(const std::string& root) {
  std::string text = "Linux sensors from sysfs and procfs under " + root + "\n";
  for (const std::string& fact : facts_) text += fact + "\n";
  text += "Devices: " + std::to_string(devices_.size()) + "\n";
  for (const auto& device : devices_) {
    text += "  " + device->name() + " (" + std::to_string(device->readingCount()) + " readings)\n";
  }
  text += "Sources found:\n";
  if (found_.empty()) text += "  none\n";
  for (const std::string& line : found_) text += "  " + line + "\n";
  text += "Sources not found:\n";
  if (missing_.empty()) text += "  none\n";
  for (const std::string& line : missing_) text += "  " + line + "\n";
  details_ = cleanText(text);
}

std::string Registry::layout() const {
  std::string text;
  for (const auto& device : devices_) text += device->name() + '\n' + device->layout() + '\n';
  return text;
}

}  // namespace senscope::linux_monitor
