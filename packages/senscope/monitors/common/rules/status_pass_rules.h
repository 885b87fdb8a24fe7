#pragma once
// How a status pass treats device names and fan labels. The addon's status
// pass applies these rules, and our monitoring libraries name their devices
// and readings by them, so both read them from this one header (header-only:
// the addon links nothing of the libraries).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reading_record.h"

namespace senscope::status_rules {

// A status pass reads a device whose name begins with one of these once, and
// skips it in every later pass (meant for slow drive queries).
inline constexpr std::array<std::string_view, 3> kScreenedPrefixes{"S.M.A.R.T.:", "Drive:",
                                                                   "Corsair Commander CORE"};

inline bool screenedOut(std::string_view deviceName) {
  for (std::string_view prefix : kScreenedPrefixes) {
    if (deviceName.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// A fan reading whose label holds one of these words is keyed "Fan <label>",
// and the pass asks no further kind at its index.
inline constexpr std::array<std::string_view, 4> kFanWords{"CPU", "Pump", "System", "Chassis"};

inline bool fanGetsPrefix(std::string_view label) {
  for (std::string_view word : kFanWords) {
    if (label.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// The key of a fan reading whose label holds a fan word.
inline std::string fanKey(std::string_view label) { return "Fan " + std::string(label); }

// The key under which the status document enters a reading of this kind and label.
inline std::string documentKey(std::int32_t kind, std::string_view label) {
  if (kind == kFanReadingKind && fanGetsPrefix(label)) return fanKey(label);
  return std::string(label);
}

}  // namespace senscope::status_rules
