#pragma once
// Each source looks for its devices under the root folder at open, adds them
// to the registry, and notes what it found and did not find.
#include <memory>

#include "registry.h"
#include "root_folder.h"

namespace senscope::linux_monitor {

void addHwmonChips(const RootFolder& root, Registry& registry);
void addProcessor(const RootFolder& root, Registry& registry);
void addMemory(const RootFolder& root, Registry& registry);
void addThermalZones(const RootFolder& root, Registry& registry);
void addPowerSupplies(const RootFolder& root, Registry& registry);
void addDisks(const RootFolder& root, Registry& registry);
void addNetworkInterfaces(const RootFolder& root, Registry& registry);

// Every device of the machine under the root, with the details text's facts.
std::unique_ptr<Registry> openRegistry(const RootFolder& root);

}  // namespace senscope::linux_monitor
