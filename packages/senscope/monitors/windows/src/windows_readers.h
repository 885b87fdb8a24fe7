#pragma once
// Each system question, asked of Windows and answered in the seam's values.
#include <memory>
#include <vector>

#include "system_functions.h"
#include "system_source.h"

namespace senscope::windows_monitor {

SystemFacts readFacts(const SystemFunctions& functions);
Reply<std::vector<ProcessorTimes>> readProcessorTimes(const SystemFunctions& functions);
Reply<std::vector<double>> readProcessorClocks(const SystemFunctions& functions, std::size_t processors);
Reply<MemoryStatus> readMemory();
Reply<std::vector<InterfaceRow>> readInterfaces(const SystemFunctions& functions);
std::vector<DriveProbe> probePhysicalDrives();
Reply<DiskCounters> readDiskCounters(int drive);
Reply<PowerAnswer> readPower(const SystemFunctions& functions);

// The thermal-zone performance counters: one query, opened once and kept.
class ThermalCounters {
 public:
  explicit ThermalCounters(const SystemFunctions& functions);
  ~ThermalCounters();
  ThermalCounters(const ThermalCounters&) = delete;
  ThermalCounters& operator=(const ThermalCounters&) = delete;

  Reply<std::vector<ThermalZone>> read();

 private:
  const SystemFunctions& functions_;
  PDH_HQUERY query_ = nullptr;
  PDH_HCOUNTER counter_ = nullptr;
  bool tenthsOfKelvin_ = true;
  std::string failure_;
};

}  // namespace senscope::windows_monitor
