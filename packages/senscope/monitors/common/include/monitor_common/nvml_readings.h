#pragma once
// The readings of an NVIDIA GPU as both libraries list them: which a GPU
// has (from what its first answers gave), their kinds, labels and units,
// and where each one's value is in a sample.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor_common/device.h"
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

// A device's NVIDIA readings: added at its making through `add` (a library's
// own, which answers the reading's index or nothing), filled from a sample.
class NvmlReadingSet {
 public:
  template <typename Add>
  NvmlReadingSet(const NvmlGpu& gpu, Add add) {
    for (NvmlReading& reading : nvmlReadings(gpu)) {
      const std::optional<std::size_t> index = add(reading.kind, reading.label, reading.unit);
      if (index) readings_.emplace_back(*index, std::move(reading));
    }
  }
  void fill(const NvmlSample& sample, Values& values) const {
    for (const auto& [index, reading] : readings_) values[index] = reading.value(sample, reading.fan);
  }

 private:
  std::vector<std::pair<std::size_t, NvmlReading>> readings_;
};

// What a scan tells the details text of the session: what it found, or
// why there is nothing (each a line for the sources not found).
struct NvmlFindings {
  std::optional<std::string> found;
  std::vector<std::string> missing;
};
NvmlFindings nvmlFindings(const NvmlSession::Census& census);
constexpr const char* kNvmlSourceName = "NVIDIA management library";

}  // namespace senscope::monitor_common
