// Thermal zones under /sys/class/thermal: one device, a temperature per zone
// named by the zone's type.
#include <memory>

#include "file_readings.h"
#include "sources.h"

namespace senscope::linux_monitor {

void addThermalZones(const RootFolder& root, Registry& registry) {
  const std::string classFolder = "sys/class/thermal";
  auto device = std::make_unique<FileReadingsDevice>("Thermal Zones", root);
  for (const std::string& zone : root.list(classFolder)) {
    if (!numberAfter(zone, "thermal_zone")) continue;
    const std::string folder = classFolder + "/" + zone;
    if (!root.exists(folder + "/temp")) continue;
    const std::string type = root.readLine(folder + "/type").value_or("");
    device->addNumber(kTemperature, (type.empty() ? zone : type) + " Temperature", "°C", folder + "/temp", 1e3);
  }
  const std::size_t zones = device->readingCount();
  if (zones == 0) {
    registry.sourceMissing("/" + classFolder, "thermal zones");
    return;
  }
  registry.sourceFound("/" + classFolder, std::to_string(zones) + " thermal zones");
  registry.add(std::move(device));
}

}  // namespace senscope::linux_monitor
