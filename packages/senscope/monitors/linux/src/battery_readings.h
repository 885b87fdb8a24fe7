#pragma once
// What a battery's files give beyond one number each: time to empty and to
// full, health, design capacity, cycles, and for batteries that count charge
// their power and energies in W and Wh, so that every battery of a machine
// reads in the same units. A device's own battery (a mouse, a headset) is
// named by its model.
#include <string>

#include "file_readings.h"

namespace senscope::linux_monitor {

// The files a battery's name comes from, for the scan's texts.
void batteryNameFiles(const std::string& folder, std::vector<std::string>& files);
// "Battery <model_name>" for a device's own battery (scope "Device"),
// "Battery <supply>" for the others.
std::string batteryName(const ScanTexts& texts, const std::string& folder, const std::string& supply);

// Adds the readings that the files present in `folder` allow.
void planBatteryReadings(const RootFolder& root, const std::string& folder, FileReadingsPlan& device);

}  // namespace senscope::linux_monitor
