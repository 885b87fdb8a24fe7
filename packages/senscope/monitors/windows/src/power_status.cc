#include "power_status.h"

#include <cstdint>
#include <cstdlib>

namespace senscope::windows_monitor {

namespace {

constexpr std::uint8_t kChargingFlag = 8;
constexpr std::uint8_t kNoBatteryFlag = 128;
constexpr std::uint8_t kUnknown = 255;
constexpr std::uint32_t kUnknownRate = 0x80000000;

}  // namespace

PowerStatus interpretPower(const PowerAnswer& answer) {
  PowerStatus status;
  if (answer.acLineStatus <= 1) status.acOnline = answer.acLineStatus == 1;
  const bool flagged = answer.batteryFlag != kUnknown && (answer.batteryFlag & kNoBatteryFlag) == 0;
  status.batteryPresent = answer.battery ? answer.battery->present : flagged;
  if (!status.batteryPresent) return status;
  if (answer.battery) status.charging = answer.battery->charging;
  else if (answer.batteryFlag != kUnknown) status.charging = (answer.batteryFlag & kChargingFlag) != 0;
  if (answer.batteryLifePercent <= 100) status.chargePercent = answer.batteryLifePercent;
  if (!answer.battery) return status;
  const BatteryState& battery = *answer.battery;
  if (battery.maxCapacity > 0) {
    status.fullWh = battery.maxCapacity / 1000.0;
    status.remainingWh = std::min(battery.remainingCapacity, battery.maxCapacity) / 1000.0;
    if (!status.chargePercent) status.chargePercent = 100.0 * *status.remainingWh / *status.fullWh;
  }
  if (battery.rate != kUnknownRate) {
    status.powerW = std::abs(static_cast<double>(static_cast<std::int32_t>(battery.rate))) / 1000.0;
  }
  return status;
}

}  // namespace senscope::windows_monitor
