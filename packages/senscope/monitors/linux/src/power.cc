// Batteries and other power supplies under /sys/class/power_supply.
#include "battery_readings.h"
#include "file_readings.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

struct SupplyFile {
  const char* file;
  Kind kind;
  const char* label;
  const char* unit;
  double divisor;  // power_supply writes µV, µA, µW, µWh, µAh and tenths of °C
};

constexpr SupplyFile kSupplyFiles[] = {
    {"voltage_now", kVoltage, "Voltage", "V", 1e6},
    {"temp", kTemperature, "Temperature", "°C", 10},
    {"current_now", kCurrent, "Current", "A", 1e6},
    {"power_now", kPower, "Power", "W", 1e6},
    {"capacity", kLoad, "Charge Level", "%", 1.0},
    {"energy_now", kOther, "Remaining Energy", "Wh", 1e6},
    {"energy_full", kOther, "Full Charge Energy", "Wh", 1e6},
    // Batteries that count charge rather than energy.
    {"charge_now", kOther, "Remaining Charge", "Ah", 1e6},
    {"charge_full", kOther, "Full Charge", "Ah", 1e6},
};

// The status word, as a Yes/No of one state: "Full" and "Not charging" are
// both not charging, and only "Full" is full.
ParseFile statusIs(std::string_view word) {
  return [word](std::string_view text) -> std::optional<double> {
    const std::string_view status = trim(firstLine(text));
    if (status.empty()) return std::nullopt;
    return status == word ? 1.0 : 0.0;
  };
}

}  // namespace

void addPowerSupplies(const ScanContext& scan, Registry& registry) {
  const RootFolder& root = scan.root;
  const std::string classFolder = "sys/class/power_supply";
  const std::vector<std::string> names = root.list(classFolder);
  std::vector<std::string> typeFiles;
  for (const std::string& supply : names) {
    typeFiles.push_back(classFolder + "/" + supply + "/type");
    batteryNameFiles(classFolder + "/" + supply, typeFiles);
  }
  scan.texts.read(typeFiles);
  int supplies = 0;
  for (const std::string& supply : names) {
    const std::string folder = classFolder + "/" + supply;
    const std::string type = scan.texts.line(folder + "/type").value_or("");
    const bool battery = type == "Battery";
    FileReadingsPlan device(battery ? batteryName(scan.texts, folder, supply) : "Power Supply " + supply, scan);
    if (root.exists(folder + "/online")) device.addFlag("Online", folder + "/online");
    if (root.exists(folder + "/status")) {
      device.addParsed(kOther, "Charging", kYesNo, folder + "/status", statusIs("Charging"));
      device.addParsed(kOther, "Fully Charged", kYesNo, folder + "/status", statusIs("Full"));
    }
    for (const SupplyFile& f : kSupplyFiles) {
      const std::string file = folder + "/" + f.file;
      if (root.exists(file)) device.addNumber(f.kind, f.label, f.unit, file, f.divisor);
    }
    if (battery) planBatteryReadings(root, folder, device);
    if (device.size() == 0) continue;
    ++supplies;
    device.addTo(registry);
  }
  if (supplies == 0) registry.sourceMissing("/" + classFolder, "batteries and power supplies");
  else registry.sourceFound("/" + classFolder, std::to_string(supplies) + " power supplies");
}

}  // namespace senscope::linux_monitor
