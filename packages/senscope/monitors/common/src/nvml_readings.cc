/*
 * Turns what a scan learned about a GPU into the list of readings a device offers, and a census
 * into lines for the details text. A reading carries the function that picks its value out of a
 * sample, so a reading set can be filled by index without knowing the kinds. The list follows from
 * the scan's flags alone, in a fixed order.
 */
#include "monitor_common/nvml_readings.h"

namespace senscope::monitor_common {

namespace {

constexpr std::int32_t kTemperature = 2, kPower = 5, kClock = 6, kLevel = 7, kOther = 8;

}  // namespace

std::vector<NvmlReading> nvmlReadings(const NvmlGpu& gpu) {
  std::vector<NvmlReading> readings;
  if (gpu.temperature) {
    readings.push_back({kTemperature, "GPU Temperature", "°C", [](const NvmlSample& s, std::size_t) { return s.temperature; }});
  }
  // A fan's speed in % of its top speed is a level; no label starts with
  // "GPU Fa", which the status pass passes over.
  for (std::size_t fan = 0; fan < gpu.fans; ++fan) {
    // The function captures nothing, as it must convert to a plain pointer, so the fan's index
    // (from 0, the label from 1) is kept in the reading. A sample cut short by a lost GPU has no
    // fans, hence the size check.
    readings.push_back({kLevel, "Fan " + std::to_string(fan + 1) + " Level", "%",
                        [](const NvmlSample& s, std::size_t at) { return at < s.fans.size() ? s.fans[at] : std::nullopt; },
                        fan});
  }
  if (gpu.power) readings.push_back({kPower, "GPU Power", "W", [](const NvmlSample& s, std::size_t) { return s.power; }});
  if (gpu.graphicsClock) {
    readings.push_back({kClock, "Graphics Clock", "MHz", [](const NvmlSample& s, std::size_t) { return s.graphicsClock; }});
  }
  if (gpu.memoryClock) {
    readings.push_back({kClock, "Memory Clock", "MHz", [](const NvmlSample& s, std::size_t) { return s.memoryClock; }});
  }
  if (gpu.utilization) {
    // One driver query answers both loads, so one flag covers the two readings.
    readings.push_back({kLevel, "GPU Load", "%", [](const NvmlSample& s, std::size_t) { return s.gpuLoad; }});
    readings.push_back(
        {kLevel, "Memory Controller Load", "%", [](const NvmlSample& s, std::size_t) { return s.memoryLoad; }});
  }
  if (gpu.memory) {
    readings.push_back({kOther, "Used Memory", "GiB", [](const NvmlSample& s, std::size_t) { return s.usedMemory; }});
    readings.push_back({kOther, "Total Memory", "GiB", [](const NvmlSample& s, std::size_t) { return s.totalMemory; }});
  }
  return readings;
}

NvmlFindings nvmlFindings(const NvmlSession::Census& census) {
  NvmlFindings findings;
  if (census.phase == NvmlSession::Phase::Starting) {
    findings.missing.push_back("starting: its GPUs appear at the next rescan");
  } else if (census.phase == NvmlSession::Phase::Unavailable) {
    findings.missing.push_back("no NVIDIA GPUs: " + census.why);
  } else {
    // A ready session can have both parts set: a failed count gives its reason here and "0 NVIDIA
    // GPUs" below.
    if (!census.why.empty()) findings.missing.push_back(census.why);
    findings.found = std::to_string(census.gpus.size()) + " NVIDIA GPUs, driver " +
                     (census.driver.empty() ? "of unknown version" : census.driver);
  }
  return findings;
}

}  // namespace senscope::monitor_common
