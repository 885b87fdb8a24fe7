#include "pass_sources.h"

namespace senscope::linux_monitor {

namespace {
thread_local std::optional<double> currentPassStart;
}  // namespace

void beginPass(double start) { currentPassStart = start; }
std::optional<double> passStart() { return currentPassStart; }

const InterfaceCounters* NetDev::find(const std::string& name) const {
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : &interfaces[it->second].second;
}

NetDev parseNetDevIndexed(std::string_view text) {
  NetDev netDev;
  netDev.interfaces = parseNetDev(text);
  for (std::size_t i = 0; i < netDev.interfaces.size(); ++i) netDev.byName.emplace(netDev.interfaces[i].first, i);
  return netDev;
}

PassSources::PassSources(const RootFolder& root)
    : stat(root, "proc/stat", parseProcStat),
      cpuInfo(root, "proc/cpuinfo", parseCpuInfo),
      memInfo(root, "proc/meminfo", parseMemInfo),
      diskStats(root, "proc/diskstats", parseDiskStats),
      netDev(root, "proc/net/dev", parseNetDevIndexed) {}

}  // namespace senscope::linux_monitor
