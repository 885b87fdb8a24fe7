// The system as a whole: its load averages over 1, 5 and 15 minutes (tasks
// running or waiting, from /proc/loadavg) and its uptime in hours (from
// /proc/uptime), read as sensor files are.
#include "file_readings.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

// The field-th blank-separated number of a file's first line, divided.
CombineFiles field(std::size_t field, double divisor) {
  return [field, divisor](const FileTexts& texts) -> std::optional<double> {
    if (!texts[0]) return std::nullopt;
    std::string_view line = firstLine(*texts[0]);
    for (std::size_t i = 0;; ++i) {
      line = trim(line);
      const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
      if (line.empty()) return std::nullopt;
      if (i == field) {
        const std::optional<double> number = parseNumber(line.substr(0, end));
        if (!number || *number < 0) return std::nullopt;
        return *number / divisor;
      }
      line.remove_prefix(end);
    }
  };
}

}  // namespace

void addSystem(const ScanContext& scan, Registry& registry) {
  FileReadingsPlan device("System", scan);
  if (scan.root.exists("proc/loadavg")) {
    const std::pair<const char*, std::size_t> averages[] = {
        {"1 Minute Load Average", 0}, {"5 Minute Load Average", 1}, {"15 Minute Load Average", 2}};
    for (const auto& [label, at] : averages) device.addCombined(kOther, label, "", {"proc/loadavg"}, field(at, 1));
    registry.sourceFound("/proc/loadavg", "load averages");
  } else {
    registry.sourceMissing("/proc/loadavg", "load averages");
  }
  if (scan.root.exists("proc/uptime")) {
    device.addCombined(kOther, "Uptime", "h", {"proc/uptime"}, field(0, 3600));
    registry.sourceFound("/proc/uptime", "uptime");
  } else {
    registry.sourceMissing("/proc/uptime", "uptime");
  }
  if (device.size() > 0) device.addTo(registry);
}

}  // namespace senscope::linux_monitor
