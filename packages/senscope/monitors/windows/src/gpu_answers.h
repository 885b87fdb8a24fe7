#pragma once
// The system's answers about GPUs without a vendor library: the "GPU Engine"
// and "GPU Adapter Memory" performance counters (Windows 10 1709 and later,
// WDDM 2 drivers), each instance as its name and value, and the adapters'
// names and PCI ids by LUID.
#include <map>
#include <string>
#include <vector>

namespace senscope::windows_monitor {

struct CounterInstance {
  std::string instance;  // "pid_10472_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D"
  double value = 0;
};

// An adapter as DXGI describes it (DXGI_ADAPTER_DESC1): its name and the
// PCI ids of its card, by which the management library's GPUs are matched.
struct GpuAdapterDescription {
  std::string name;        // UTF-8, "NVIDIA GeForce RTX 3060"
  unsigned vendorId = 0;   // 0x10de NVIDIA, 0x1002 AMD, 0x8086 Intel
  unsigned deviceId = 0;
  unsigned subSysId = 0;   // the subsystem's device id << 16 | its vendor id
};

struct GpuCounterAnswer {
  std::vector<CounterInstance> engineUtilization;  // % of each engine, per process
  std::vector<CounterInstance> dedicatedUsage;     // bytes per adapter ("luid_0x..._0x..._phys_0")
  std::vector<CounterInstance> sharedUsage;        // bytes per adapter
  // An adapter's description by its LUID as the counters write it, lower
  // case ("0x00000000_0x0000f814"); adapters made by software are not listed.
  std::map<std::string, GpuAdapterDescription> adapters;
};

}  // namespace senscope::windows_monitor
