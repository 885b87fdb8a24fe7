#pragma once
// The reading kinds this library reports, and the units it gives them.
#include <cstdint>

namespace senscope::linux_monitor {

enum Kind : std::int32_t {
  kVoltage = 1,      // V
  kTemperature = 2,  // °C
  kFan = 3,          // RPM
  kCurrent = 4,      // A
  kPower = 5,        // W
  kClock = 6,        // MHz
  kLoad = 7,         // %
  kOther = 8,        // data, rates and Yes/No flags
};

inline constexpr const char* kYesNo = "Yes/No";

}  // namespace senscope::linux_monitor
