#include "pass_sources.h"

#include <vector>

namespace senscope::linux_monitor {

namespace {

struct ThisThreadsPass {
  std::optional<double> start;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>> samples;  // a handful: searched in order
};
thread_local ThisThreadsPass thisThreadsPass;

std::atomic<std::uint64_t> lastSourceId{0};

}  // namespace

void beginPass(double start) {
  thisThreadsPass.start = start;
  thisThreadsPass.samples.clear();
}

std::optional<double> passStart() { return thisThreadsPass.start; }

struct ScanPass::Saved {
  ThisThreadsPass pass;
};

ScanPass::ScanPass() : saved_(std::make_unique<Saved>(Saved{std::move(thisThreadsPass)})) {
  thisThreadsPass = {};
  beginPass(monotonicSeconds());
}

ScanPass::~ScanPass() { thisThreadsPass = std::move(saved_->pass); }

namespace pass_cache {

const std::shared_ptr<const void>* find(std::uint64_t source) {
  for (const auto& [id, sample] : thisThreadsPass.samples) {
    if (id == source) return &sample;
  }
  return nullptr;
}

void keep(std::uint64_t source, std::shared_ptr<const void> sample) {
  thisThreadsPass.samples.emplace_back(source, std::move(sample));
}

std::uint64_t newSourceId() { return ++lastSourceId; }

}  // namespace pass_cache

PassSources::PassSources(const RootFolder& root)
    : stat(root, "proc/stat", parseProcStat),
      cpuInfo(root, "proc/cpuinfo", parseCpuInfo),
      memInfo(root, "proc/meminfo", parseMemInfo),
      diskStats(root, "proc/diskstats", parseDiskStats),
      netDev(root, "proc/net/dev", parseNetDev) {}

}  // namespace senscope::linux_monitor
