#pragma once
// What GetSystemPowerStatus and the battery state say, in units: which of
// them holds a value depends on the system (no battery, a battery that
// reports no capacity, an unknown rate).
#include <optional>

#include "system_source.h"

namespace senscope::windows_monitor {

struct PowerStatus {
  std::optional<bool> acOnline;
  bool batteryPresent = false;
  std::optional<bool> charging;
  std::optional<double> chargePercent;
  std::optional<double> remainingWh;
  std::optional<double> fullWh;
  std::optional<double> powerW;  // charge or discharge, without its sign
};

PowerStatus interpretPower(const PowerAnswer& answer);

}  // namespace senscope::windows_monitor
