#pragma once
// Each system question, asked of Windows and answered in the seam's values.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system_functions.h"
#include "windows_counters.h"
#include "system_source.h"

namespace senscope::windows_monitor {

SystemFacts readFacts(const SystemFunctions& functions);
Reply<std::vector<ProcessorTimes>> readProcessorTimes(const SystemFunctions& functions);
// The sizes of the active processor groups, in order.
std::vector<unsigned> readProcessorGroupSizes(const SystemFunctions& functions);
Reply<std::vector<double>> readProcessorClocks(const SystemFunctions& functions, std::size_t processors);
Reply<MemoryStatus> readMemory();
Reply<CommitStatus> readCommit(const SystemFunctions& functions);
Reply<std::vector<VolumeEntry>> listVolumes();
VolumeQuery volumeSpaceQuery(const std::string& root);

// The interface table. Names are converted to UTF-8 once per interface and
// name, not at every sample: under wine the conversions cost as much as the
// table itself.
class InterfaceTable {
 public:
  explicit InterfaceTable(const SystemFunctions& functions) : functions_(functions) {}
  // An interface's name as given, and it and its description in UTF-8.
  struct Names {
    std::wstring given;
    std::string alias;
    std::string description;
  };
  Reply<std::vector<InterfaceRow>> read();

 private:
  const SystemFunctions& functions_;
  std::map<std::uint64_t, Names> names_;  // by LUID
};
// The disks the system lists under the disk device interface, or, where it
// lists none, \\.\PhysicalDrive0 to 31.
DriveList listDrives(const SystemFunctions& functions);
Reply<DiskCounters> readDiskCounters(const std::string& path);
Reply<PowerAnswer> readPower(const SystemFunctions& functions);

// The thermal-zone performance counters: one query, opened once and kept.
class ThermalCounters {
 public:
  explicit ThermalCounters(const SystemFunctions& functions);
  Reply<std::vector<ThermalZone>> read();

 private:
  CounterQuery query_;
  PDH_HCOUNTER counter_ = nullptr;
  bool tenthsOfKelvin_ = true;
};

// The Processor Information counters of each processor's live clock.
class ProcessorClockCounters {
 public:
  explicit ProcessorClockCounters(const SystemFunctions& functions);
  Reply<std::vector<double>> read(std::size_t processors);

 private:
  CounterQuery query_;
  std::vector<unsigned> groupSizes_;
  PDH_HCOUNTER frequency_ = nullptr;
  PDH_HCOUNTER performance_ = nullptr;
};

}  // namespace senscope::windows_monitor
