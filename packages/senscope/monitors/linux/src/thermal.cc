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
  FileReadingsPlan device("Thermal Zones", scan);
  for (const std::string& zone : root.list(classFolder)) {
    const std::optional<int> number = numberAfter(zone, "thermal_zone");
    if (!number) continue;
    const std::string folder = classFolder + "/" + zone;
    if (!root.exists(folder + "/temp")) continue;
    const std::string type = cleanName(root.readLine(folder + "/type").value_or(""));
    device.addNumber(kTemperature, (type.empty() ? "Zone" : type) + " " + std::to_string(*number) + " Temperature",
                     "°C", folder + "/temp", 1e3);
  }
  const std::size_t zones = device.size();
  if (zones == 0) {
    registry.sourceMissing("/" + classFolder, "thermal zones");
    return;
  }
  registry.sourceFound("/" + classFolder, std::to_string(zones) + " thermal zones");
  device.addTo(registry);
}

}  // namespace senscope::linux_monitor
