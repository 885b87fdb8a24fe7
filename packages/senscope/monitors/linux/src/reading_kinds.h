#pragma once
// The reading kinds this library reports, and the units it gives them.
#include <cstdint>
#include <string_view>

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

// A status pass names a fan "Fan <label>" when its label holds one of these
// words, and then asks no further kind at that reading's index.
inline bool fanGetsPrefix(std::string_view label) {
  for (std::string_view word : {"CPU", "Pump", "System", "Chassis"}) {
    if (label.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace senscope::linux_monitor
