#pragma once
// Each system question, asked of Windows and answered in the seam's values.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system_functions.h"
#include "system_source.h"

namespace senscope::windows_monitor {

SystemFacts readFacts(const SystemFunctions& functions);
Reply<std::vector<ProcessorTimes>> readProcessorTimes(const SystemFunctions& functions);
Reply<std::vector<double>> readProcessorClocks(const SystemFunctions& functions, std::size_t processors);
Reply<MemoryStatus> readMemory();

// The interface table. Names are converted to UTF-8 once per interface and
// name, not at every sample: under wine the conversions cost as much as the
// table itself.
class InterfaceTable {
 public:
  explicit InterfaceTable(const SystemFunctions& functions) : functions_(functions) {}
  Reply<std::vector<InterfaceRow>> read();

 private:
  const SystemFunctions& functions_;
  std::map<std::uint64_t, std::pair<std::wstring, std::string>> names_;  // by LUID: the name as given, in UTF-8
};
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
