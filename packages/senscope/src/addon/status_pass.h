#pragma once

#include <atomic>
#include <string>

#include "excluded_devices.h"

namespace senscope {

class MonitorLibrary;

// One pass over every device and reading the library reports, written as the
// status document. While `devicesScreened` is false the pass records devices
// whose names mark them for exclusion; it sets the flag once it completes.
std::string runStatusPass(MonitorLibrary& library, ExcludedDevices& excludedDevices,
                          std::atomic<bool>& devicesScreened);

}  // namespace senscope
