// The device list of one scan: the order of the sources is the order of the
// devices.
#include "gpu_sources.h"
#include "hwmon_files.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

void addKernelFacts(ScanTexts& texts, Registry& registry) {
  texts.read({"proc/sys/kernel/ostype", "proc/sys/kernel/osrelease"});
  const std::string type = texts.line("proc/sys/kernel/ostype").value_or("Linux");
  const std::optional<std::string> release = texts.line("proc/sys/kernel/osrelease");
  registry.machineFact("Kernel", release ? type + " " + *release : type + " (release unknown)");
}

}  // namespace

std::unique_ptr<Registry> scanDevices(const ScanContext& scan) {
  const ScanPass onePass;
  auto registry = std::make_unique<Registry>();
  addKernelFacts(scan.texts, *registry);
  addProcessor(scan, *registry);
  addMemory(scan, *registry);
  addSystem(scan, *registry);
  addCgroupLimits(scan, *registry);
  addHwmonChips(scan, *registry);
  addThermalZones(scan, *registry);
  addPowerSupplies(scan, *registry);
  addDisks(scan, *registry);
  addNetworkInterfaces(scan, *registry);
  addFilesystems(scan, *registry);
  addRapl(scan, *registry);
  addNvidiaGpus(scan, *registry);
  addDrmGpus(scan, *registry);
  registry->composeDetails(scan.root.folder());
  return registry;
}

std::string deviceCensus(const RootFolder& root) {
  std::string census;
  for (const char* folder :
       {"sys/class/hwmon", "sys/class/thermal", "sys/class/power_supply", "sys/block", "sys/class/powercap"}) {
    for (const std::string& name : root.list(folder)) census += name + '/';
    census += '\n';
  }
  // The channel files of each chip: a channel that comes or goes on a chip
  // that stays (a sensor plugged in) changes the census too.
  for (const std::string& chip : root.list("sys/class/hwmon")) {
    for (const std::string& file : chipFiles(root, "sys/class/hwmon/" + chip).files) {
      if (parseChannelFile(file)) census += file + '/';
    }
    census += '\n';
  }
  if (std::optional<std::string> text = root.read("proc/stat")) {
    for (const auto& [number, times] : parseProcStat(*text).processors) census += std::to_string(number) + ' ';
  }
  census += '\n';
  if (std::optional<std::string> text = root.read("proc/diskstats")) {
    const DiskStats disks = parseDiskStats(*text);
    for (const auto& [name, counters] : disks.rows()) census += name + '/';
  }
  census += '\n';
  if (std::optional<std::string> text = root.read("proc/net/dev")) {
    const NetDev interfaces = parseNetDev(*text);
    for (const auto& [name, counters] : interfaces.rows()) census += name + '/';
  }
  census += '\n' + filesystemsCensus(root);
  census += '\n' + drmGpusCensus(root) + '\n' + nvidiaCensus();
  return census;
}

}  // namespace senscope::linux_monitor
