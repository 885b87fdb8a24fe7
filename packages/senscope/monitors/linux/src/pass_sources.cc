#include "pass_sources.h"

#include <vector>

#include "per_thread.h"

namespace senscope::linux_monitor {

namespace {

struct ThisThreadsPass {
  std::optional<double> start;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>> samples;  // a handful: searched in order
};
// Never destroyed: a thread may refresh after the library's statics are gone.
PerThread<ThisThreadsPass>& thisThreadsPasses = *new PerThread<ThisThreadsPass>();

std::atomic<std::uint64_t> lastSourceId{0};

}  // namespace

void beginPass(double start) {
  ThisThreadsPass& pass = thisThreadsPasses.get();
  pass.start = start;
  pass.samples.clear();
}

std::optional<double> passStart() {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  return pass ? pass->start : std::nullopt;
}

struct ScanPass::Saved {
  ThisThreadsPass pass;
};

ScanPass::ScanPass() : saved_(std::make_unique<Saved>(Saved{std::move(thisThreadsPasses.get())})) {
  thisThreadsPasses.get() = {};
  beginPass(monotonicSeconds());
}

ScanPass::~ScanPass() {
  if (ThisThreadsPass* pass = thisThreadsPasses.find()) *pass = std::move(saved_->pass);
}

namespace pass_cache {

const std::shared_ptr<const void>* find(std::uint64_t source) {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  if (!pass) return nullptr;
  for (const auto& [id, sample] : pass->samples) {
    if (id == source) return &sample;
  }
  return nullptr;
}

void keep(std::uint64_t source, std::shared_ptr<const void> sample) {
  thisThreadsPasses.get().samples.emplace_back(source, std::move(sample));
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
