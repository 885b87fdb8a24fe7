#pragma once
// The names users know disks by: a device-mapper disk by its dm/name
// ("vg0-root", as iostat -N shows it) rather than "dm-0"; and the disks that
// are no disk at the moment, an optical drive or network block device with
// no medium or size ("sr0", "nbd0", "rbd0"), left out.
#include <map>
#include <string>
#include <vector>

#include "sources.h"

namespace senscope::linux_monitor {

// The shown name of each disk that is kept, by its kernel name.
std::map<std::string, std::string> diskNames(const ScanContext& scan, const std::vector<std::string>& disks);

}  // namespace senscope::linux_monitor
