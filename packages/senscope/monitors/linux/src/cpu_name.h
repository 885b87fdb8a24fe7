#pragma once
// The processor's name where /proc/cpuinfo has no "model name" (arm64): the
// board's model from the device tree ("Raspberry Pi 4 Model B Rev 1.1"),
// else the core's name from its "CPU part" number ("ARM Cortex-A72" for
// 0xd08), else "CPU".
#include <string>

#include "proc_parsers.h"
#include "sources.h"

namespace senscope::linux_monitor {

std::string processorName(const ScanContext& scan, const CpuInfo& info);

// The core's name from cpuinfo's "CPU implementer" and "CPU part"; empty
// where they are missing or unknown.
std::string armCoreName(std::string_view cpuinfo);

}  // namespace senscope::linux_monitor
