#pragma once
// The GPU performance counters, in one query opened once and kept, and the
// adapters' descriptions from DXGI by LUID, read once the counters exist.
#include <map>
#include <string>

#include "system_functions.h"
#include "system_source.h"
#include "windows_counters.h"

namespace senscope::windows_monitor {

class GpuCounters {
 public:
  explicit GpuCounters(const SystemFunctions& functions);
  // Never asks for the counters' values unless a wildcard counter was
  // added: where none exists (wine), the array function may be a stub that
  // ends the process.
  Reply<GpuCounterAnswer> read();

 private:
  CounterQuery query_;
  PDH_HCOUNTER engines_ = nullptr;
  PDH_HCOUNTER dedicated_ = nullptr;
  PDH_HCOUNTER shared_ = nullptr;
  bool named_ = false;
  std::map<std::string, GpuAdapterDescription> adapters_;
};

}  // namespace senscope::windows_monitor
