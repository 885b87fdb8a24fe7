// The device list, found once at open: the order of the sources is the order
// of the devices.
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

void addKernelFacts(const RootFolder& root, Registry& registry) {
  const std::string type = root.readLine("proc/sys/kernel/ostype").value_or("Linux");
  const std::optional<std::string> release = root.readLine("proc/sys/kernel/osrelease");
  registry.machineFact("Kernel", release ? type + " " + *release : type + " (release unknown)");
}

}  // namespace

std::unique_ptr<Registry> openRegistry(const RootFolder& root) {
  auto registry = std::make_unique<Registry>();
  addKernelFacts(root, *registry);
  addProcessor(root, *registry);
  addMemory(root, *registry);
  addHwmonChips(root, *registry);
  addThermalZones(root, *registry);
  addPowerSupplies(root, *registry);
  addDisks(root, *registry);
  addNetworkInterfaces(root, *registry);
  return registry;
}

}  // namespace senscope::linux_monitor
