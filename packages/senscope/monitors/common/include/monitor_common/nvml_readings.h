#pragma once
// The readings of an NVIDIA GPU as both libraries list them: which a GPU
// has (from what its first answers gave), their kinds, labels and units,
// and where each one's value is in a sample.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor_common/nvml_session.h"

namespace senscope::monitor_common {

struct NvmlReading {
  std::int32_t kind;  // the reading kinds of the contract: 2 °C, 5 W, 6 MHz, 7 %, 8 other
  std::string label;
  const char* unit;
  std::optional<double> (*value)(const NvmlSample& sample, std::size_t fan);
  std::size_t fan = 0;  // for a fan's level, which fan
};

std::vector<NvmlReading> nvmlReadings(const NvmlGpu& gpu);

}  // namespace senscope::monitor_common
