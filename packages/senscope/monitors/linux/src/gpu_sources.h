#pragma once
// The GPU sources: NVIDIA's through the management library, the others
// (AMD, Intel) through the DRM cards in sysfs with the hwmon chip of each.
#include <string>

#include "sources.h"

namespace senscope::linux_monitor {

void addNvidiaGpus(const ScanContext& scan, Registry& registry);
void addDrmGpus(const ScanContext& scan, Registry& registry);

// Changes when the NVIDIA session has started or a GPU was lost.
std::string nvidiaCensus();
// The DRM cards, for the device census.
std::string drmGpusCensus(const RootFolder& root);
// True for a hwmon chip that belongs to a GPU the DRM source lists: its
// readings join that GPU's device.
bool isGpuHwmonChip(const RootFolder& root, const std::string& chipFolder);

}  // namespace senscope::linux_monitor
