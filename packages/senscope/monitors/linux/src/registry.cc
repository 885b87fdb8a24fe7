/*
 * Collects a scan's devices and its notes on the machine and sources, then turns them into two
 * texts. Devices and notes pile up in call order; composeDetails renders what is there at that
 * moment, so it must follow the last addition, while layout is built afresh on each call.
 */
#include "registry.h"

#include "clean_names.h"

namespace senscope::linux_monitor {

void Registry::add(std::unique_ptr<Device> device) {
  // Checked before naming, so a device without readings uses up no name.
  if (!device || device->readingCount() == 0) return;
  device->rename(names_.give(cleanName(device->name())));
  devices_.push_back(std::move(device));
}

Device* Registry::device(int index) const {
  // Rejects negatives before the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= count()) return nullptr;
  return devices_[static_cast<std::size_t>(index)].get();
}

void Registry::machineFact(const std::string& name, const std::string& value) {
  facts_.push_back(name + ": " + value);
}

void Registry::sourceFound(const std::string& where, const std::string& what) {
  found_.push_back(where + ": " + what);
}

// Gives, for example, "/sys/class/powercap (RAPL power)".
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

// Order counts: the same devices added in another order give a different text.
std::string Registry::layout() const {
  std::string text = notes_;
  for (const auto& device : devices_) text += device->name() + '\n' + device->layout() + '\n';
  return text;
}

}  // namespace senscope::linux_monitor
