// The device list of one scan: the order of the sources is the order of the
// devices.
#include "gpu_sources.h"
#include "hwmon_files.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

// Sets the "Kernel" fact from two lines: "Linux" and "6.1.0" give "Linux 6.1.0". A missing type
// falls back to "Linux", a missing release to "(release unknown)", so the fact is set in either
// case.
void addKernelFacts(ScanTexts& texts, Registry& registry) {
  // Must come before the line() calls, which give only texts that read() fetched; both names go in
  // one call so that the files share one wait.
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

namespace {

// These overloads tell a text that parsed into something usable from one that did not;
// sourceCensus picks one by the type of the parsed value.
bool readable(const ProcStat& stat) { return stat.all || !stat.processors.empty(); }
bool readable(const MemInfo& info) { return info.memTotal.has_value(); }
bool readable(const CpuInfo& info) { return info.processors > 0 || !info.model.empty(); }
template <typename Counters>
bool readable(const NamedRows<Counters>& rows) {
  return !rows.unreadable();
}

// The names of a source's rows, or nothing when it has not answered or
// its text lists nothing it could read (garbage, a file being rewritten):
// neither says which devices are there.
template <typename Sample, typename Names>
std::optional<std::string> sourceCensus(const Sample& sample, Names&& names) {
  // An answered sample without a parsed value passes this test and gives an empty census, which is
  // a known state. Only nullopt means that nothing can be said about the devices.
  if (!sample->answered || (sample->parsed && !readable(*sample->parsed))) return std::nullopt;
  std::string census;
  if (sample->parsed) names(*sample->parsed, census);
  return census;
}

}  // namespace

// Fills each part that has no value from the earlier census, so that a source that did not answer
// does not look like devices that went. With "sda/" before, an unknown disks part becomes "sda/",
// while an empty but known one stays empty. The folders text is not carried over, since
// deviceCensus builds it anew each time.
void DeviceCensus::keepUnanswered(const DeviceCensus& before) {
  for (auto part : {&DeviceCensus::processors, &DeviceCensus::disks, &DeviceCensus::interfaces,
                    &DeviceCensus::memory, &DeviceCensus::cpuInfo}) {
    if (!(this->*part)) this->*part = before.*part;
  }
}

DeviceCensus deviceCensus(const RootFolder& root, PassSources& sources, const DeviceCensus* before) {
  DeviceCensus census;
  std::string& folders = census.folders;
  for (const char* folder : {"sys/class/hwmon", "sys/class/thermal", "sys/class/power_supply", "sys/block",
                             "sys/class/powercap"}) {
    // A slash cannot occur in an entry name, so it separates names without ambiguity: hwmon0 and
    // hwmon1 give "hwmon0/hwmon1/".
    for (const std::string& name : root.list(folder)) folders += name + '/';
    // Written for an empty or missing folder too, so each folder keeps its place in the text and a
    // name moving between folders changes it.
    folders += '\n';
  }
  // The channel files of each chip: a channel that comes or goes on a chip
  // that stays (a sensor plugged in) changes the census too.
  for (const std::string& chip : root.list("sys/class/hwmon")) {
    for (const std::string& file : chipFiles(root, "sys/class/hwmon/" + chip).files) {
      if (parseChannelFile(file)) folders += file + '/';
    }
    folders += '\n';
  }
  census.processors = sourceCensus(sources.stat.get(), [](const ProcStat& stat, std::string& names) {
    // Only the numbers go in, not the times, which change without any device coming or going:
    // processors 0 and 2 give "0 2 ".
    for (const auto& [number, times] : stat.processors) names += std::to_string(number) + ' ';
  });
  census.disks = sourceCensus(sources.diskStats.get(), [](const DiskStats& disks, std::string& names) {
    for (const auto& [name, counters] : disks.rows()) names += name + '/';
  });
  census.interfaces = sourceCensus(sources.netDev.get(), [](const NetDev& interfaces, std::string& names) {
    for (const auto& [name, counters] : interfaces.rows()) names += name + '/';
  });
  // Once known, this part is copied and its source is not asked, so it cannot differ from the
  // earlier census; cpuInfo below works the same way.
  if (before && before->memory) {
    census.memory = before->memory;
  } else {
    census.memory = sourceCensus(sources.memInfo.get(), [](const MemInfo& info, std::string& facts) {
      facts = info.swapTotal.value_or(0) > 0 ? "memory and swap" : "memory";
    });
  }
  if (before && before->cpuInfo) {
    census.cpuInfo = before->cpuInfo;
  } else {
    census.cpuInfo = sourceCensus(sources.cpuInfo.get(), [](const CpuInfo& info, std::string& facts) {
      facts = info.model + '\n';
      // The frequency itself is left out, as it varies while the processors stay the same.
      for (const auto& [processor, mhz] : info.mhz) facts += std::to_string(processor) + ' ';
    });
  }
  folders += '\n' + filesystemsCensus(root);
  folders += '\n' + drmGpusCensus(root) + '\n' + nvidiaCensus();
  return census;
}

}  // namespace senscope::linux_monitor
