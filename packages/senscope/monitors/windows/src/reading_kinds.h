#pragma once
// The reading kinds this library reports, and the unit texts it gives them.
#include <cstdint>

namespace senscope::windows_monitor {

enum Kind : std::int32_t {
  kTemperature = 2,  // °C
  kPower = 5,        // W
  kClock = 6,        // MHz
  kLoad = 7,         // %
  kOther = 8,        // sizes, rates, energy and Yes/No flags
};

inline constexpr const char* kYesNo = "Yes/No";

}  // namespace senscope::windows_monitor
