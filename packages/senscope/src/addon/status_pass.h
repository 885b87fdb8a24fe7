#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "calls_inside.h"
#include "excluded_devices.h"

namespace senscope {

class MonitorLibrary;

// One pass over every device and reading the library reports, written as the
// status document. While `devicesScreened` is false the pass records devices
// whose names mark them for exclusion; it sets the flag once it completes.
//
// The pass holds one shared section of the library for the device count and
// one for each device (refresh, name and every reading), and asks `mayGoOn`
// at the start of each, inside the section: a close or reopen can only come
// between sections, so an answer given there holds for the whole section.
// When it says no, the pass stops before any call of that section and
// returns nothing; devices it excluded stay excluded. `progress` is called
// after every few reading indices of a device, so that a caller can keep
// watch while a long device is read. `calls`, when given, counts each section
// as a call of the caller's environment inside the library.
std::optional<std::string> runStatusPass(MonitorLibrary& library,
                                         ExcludedDevices& excludedDevices,
                                         std::atomic<bool>& devicesScreened,
                                         const std::function<bool()>& mayGoOn,
                                         const std::function<void()>& progress,
                                         CallsInside* calls = nullptr);

}  // namespace senscope
