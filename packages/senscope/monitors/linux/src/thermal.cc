// Thermal zones under /sys/class/thermal: one device, a temperature per zone
// named by the zone's type and number ("acpitz 0 Temperature"), so that zones
// of one type stay apart by the number the kernel gave them.
#include "clean_names.h"
#include "file_readings.h"
#include "sources.h"

namespace senscope::linux_monitor {

void addThermalZones(const ScanContext& scan, Registry& registry) {
  const RootFolder& root = scan.root;
  const std::string classFolder = "sys/class/thermal";
  std::vector<std::pair<int, std::string>> zones;  // number, folder
  std::vector<std::string> typeFiles;
  for (const std::string& zone : root.list(classFolder)) {
    const std::optional<int> number = numberAfter(zone, "thermal_zone");
    if (!number) continue;
    const std::string folder = classFolder + "/" + zone;
    if (!root.exists(folder + "/temp")) continue;
    zones.emplace_back(*number, folder);
    typeFiles.push_back(folder + "/type");
  }
  scan.texts.read(typeFiles);
  FileReadingsPlan device("Thermal Zones", scan);
  for (const auto& [number, folder] : zones) {
    const std::string type = cleanName(scan.texts.line(folder + "/type").value_or(""));
    device.addNumber(kTemperature, (type.empty() ? "Zone" : type) + " " + std::to_string(number) + " Temperature",
                     "°C", folder + "/temp", 1e3);
  }
  if (zones.empty()) {
    registry.sourceMissing("/" + classFolder, "thermal zones");
    return;
  }
  registry.sourceFound("/" + classFolder, std::to_string(zones.size()) + " thermal zones");
  device.addTo(registry);
}

}  // namespace senscope::linux_monitor
