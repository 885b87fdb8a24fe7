#pragma once
// The system's answers about GPUs without a vendor library: the "GPU Engine"
// and "GPU Adapter Memory" performance counters (Windows 10 1709 and later,
// WDDM 2 drivers), each instance as its name and value, and the adapters'
// names by LUID.
#include <map>
#include <string>
#include <vector>

namespace senscope::windows_monitor {

struct CounterInstance {
  std::string instance;  // "pid_10472_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D"
  double value = 0;
};

struct GpuCounterAnswer {
  std::vector<CounterInstance> engineUtilization;  // % of each engine, per process
  std::vector<CounterInstance> dedicatedUsage;     // bytes per adapter ("luid_0x..._0x..._phys_0")
  std::vector<CounterInstance> sharedUsage;        // bytes per adapter
  // An adapter's name by its LUID as the counters write it, lower case
  // ("0x00000000_0x0000f814"); adapters made by software are not listed.
  std::map<std::string, std::string> adapterNames;
};

}  // namespace senscope::windows_monitor
