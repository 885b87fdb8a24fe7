// The mains and the battery from GetSystemPowerStatus, and the battery's
// energy and rate from CallNtPowerInformation(SystemBatteryState).
#include "windows_readers.h"

namespace senscope::windows_monitor {

Reply<PowerAnswer> readPower(const SystemFunctions& functions) {
  SYSTEM_POWER_STATUS system{};
  if (!GetSystemPowerStatus(&system)) return Reply<PowerAnswer>::failed(errorText(GetLastError()));
  PowerAnswer answer;
  answer.acLineStatus = system.ACLineStatus;
  answer.batteryFlag = system.BatteryFlag;
  answer.batteryLifePercent = system.BatteryLifePercent;
  SYSTEM_BATTERY_STATE battery{};
  if (functions.callNtPowerInformation &&
      functions.callNtPowerInformation(kSystemBatteryState, nullptr, 0, &battery, sizeof battery) == 0) {
    answer.battery = BatteryState{battery.BatteryPresent != 0, battery.Charging != 0, battery.MaxCapacity,
                                  battery.RemainingCapacity, battery.Rate};
  }
  return {answer, {}};
}

}  // namespace senscope::windows_monitor
