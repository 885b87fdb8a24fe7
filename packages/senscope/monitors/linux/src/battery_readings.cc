#include "battery_readings.h"

#include <cmath>

#include "clean_names.h"

namespace senscope::linux_monitor {

namespace {

constexpr double kMicro = 1e6;  // power_supply writes µV, µA, µW, µWh and µAh

std::string statusWord(const std::string* text) { return text ? std::string(trim(firstLine(*text))) : ""; }

// Hours until a store fills or empties at a steady power (or current): only
// while the battery is in that state and something flows.
std::optional<double> hoursAt(std::optional<double> amount, std::optional<double> flow) {
  if (!amount || !flow || std::fabs(*flow) <= 0 || *amount < 0) return std::nullopt;
  return *amount / std::fabs(*flow);
}

std::optional<double> product(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return std::nullopt;
  return *a * *b;
}

std::optional<double> percentOf(std::optional<double> part, std::optional<double> whole) {
  if (!part || !whole || *whole <= 0) return std::nullopt;
  return 100.0 * *part / *whole;
}

// capacity_level as flags: Low (or Critical), and Critical alone.
ParseFile levelAtMost(bool criticalOnly) {
  return [criticalOnly](std::string_view text) -> std::optional<double> {
    const std::string_view level = trim(firstLine(text));
    if (level.empty() || level == "Unknown") return std::nullopt;
    const bool critical = level == "Critical";
    return critical || (!criticalOnly && level == "Low") ? 1.0 : 0.0;
  };
}

}  // namespace

void batteryNameFiles(const std::string& folder, std::vector<std::string>& files) {
  files.push_back(folder + "/scope");
  files.push_back(folder + "/model_name");
}

std::string batteryName(const ScanTexts& texts, const std::string& folder, const std::string& supply) {
  if (texts.line(folder + "/scope").value_or("") == "Device") {
    const std::string model = cleanName(texts.line(folder + "/model_name").value_or(""));
    if (!model.empty()) return "Battery " + model;
  }
  return "Battery " + supply;
}

void planBatteryReadings(const RootFolder& root, const std::string& folder, FileReadingsPlan& device) {
  const auto has = [&](const char* file) { return root.exists(folder + "/" + file); };
  const auto path = [&](const char* file) { return folder + "/" + file; };
  const bool byEnergy = has("energy_now");
  const bool byCharge = !byEnergy && has("charge_now");
  const bool measuredPower = has("power_now");
  const bool voltAmps = has("voltage_now") && has("current_now");

  // Power: as the battery gives it, or voltage times current.
  std::vector<std::string> powerFiles = measuredPower ? std::vector<std::string>{path("power_now")}
                                                      : std::vector<std::string>{path("voltage_now"), path("current_now")};
  const auto powerOf = [measuredPower](const FileTexts& t, std::size_t at) -> std::optional<double> {
    if (measuredPower) return numberIn(t[at], kMicro);
    const std::optional<double> watts = product(numberIn(t[at], kMicro), numberIn(t[at + 1], kMicro));
    if (!watts) return std::nullopt;
    return std::fabs(*watts);
  };
  if (!measuredPower && voltAmps && byCharge) {
    device.addCombined(kPower, "Power", "W", powerFiles, [powerOf](const FileTexts& t) { return powerOf(t, 0); });
  }

  // A charge battery's energies: its charge at its nominal voltage (the
  // design minimum, as the battery states it), or at its present voltage
  // where it states none.
  const char* nominal = has("voltage_min_design") ? "voltage_min_design" : "voltage_now";
  if (byCharge && has(nominal)) {
    const std::pair<const char*, const char*> energies[] = {
        {"charge_now", "Remaining Energy"}, {"charge_full", "Full Charge Energy"}, {"charge_full_design", "Design Energy"}};
    for (const auto& [charge, label] : energies) {
      if (!has(charge)) continue;
      device.addCombined(kOther, label, "Wh", {path(charge), path(nominal)}, [](const FileTexts& t) {
        return product(numberIn(t[0], kMicro), numberIn(t[1], kMicro));
      });
    }
    if (has("charge_full_design")) device.addNumber(kOther, "Design Charge", "Ah", path("charge_full_design"), kMicro);
  }
  if (byEnergy && has("energy_full_design")) {
    device.addNumber(kOther, "Design Energy", "Wh", path("energy_full_design"), kMicro);
  }

  // Time to empty and to full: the store left (or missing) over the power
  // (or current) that flows, in hours.
  const char* now = byEnergy ? "energy_now" : "charge_now";
  const char* full = byEnergy ? "energy_full" : "charge_full";
  const bool flows = byEnergy ? (measuredPower || voltAmps) : has("current_now");
  if ((byEnergy || byCharge) && flows && has("status")) {
    std::vector<std::string> files{path("status"), path(now), path(full)};
    if (byEnergy) files.insert(files.end(), powerFiles.begin(), powerFiles.end());
    else files.push_back(path("current_now"));
    const auto flowOf = [powerOf, byEnergy](const FileTexts& t) {
      return byEnergy ? powerOf(t, 3) : numberIn(t[3], kMicro);
    };
    device.addCombined(kOther, "Time to Empty", "h", files, [flowOf](const FileTexts& t) -> std::optional<double> {
      if (statusWord(t[0]) != "Discharging") return std::nullopt;
      return hoursAt(numberIn(t[1], kMicro), flowOf(t));
    });
    if (has(full)) {
      device.addCombined(kOther, "Time to Full", "h", files, [flowOf](const FileTexts& t) -> std::optional<double> {
        const std::optional<double> left = numberIn(t[1], kMicro), top = numberIn(t[2], kMicro);
        if (statusWord(t[0]) != "Charging" || !left || !top) return std::nullopt;
        return hoursAt(std::max(0.0, *top - *left), flowOf(t));
      });
    }
  }

  // Health: what a full charge holds now against what it held new.
  const char* design = byEnergy ? "energy_full_design" : "charge_full_design";
  if ((byEnergy || byCharge) && has(full) && has(design)) {
    device.addCombined(kLoad, "Health", "%", {path(full), path(design)}, [](const FileTexts& t) {
      return percentOf(numberIn(t[0]), numberIn(t[1]));
    });
  }
  if (has("cycle_count")) device.addNumber(kOther, "Cycle Count", "", path("cycle_count"), 1);
  if (!has("capacity") && has("capacity_level")) {
    device.addParsed(kOther, "Charge Level Low Alarm", kYesNo, path("capacity_level"), levelAtMost(false));
    device.addParsed(kOther, "Charge Level Critical Alarm", kYesNo, path("capacity_level"), levelAtMost(true));
  }
}

}  // namespace senscope::linux_monitor
