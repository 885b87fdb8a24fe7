#include "pass_sources.h"

#include <atomic>
#include <vector>

#include "per_thread.h"

namespace senscope::linux_monitor {

namespace {

struct ThisThreadsPass {
  std::optional<double> start;
  bool scan = false;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>> samples;  // a handful: searched in order
};
// Never destroyed: a thread may refresh after the library's statics are gone.
PerThread<ThisThreadsPass>& thisThreadsPasses = *new PerThread<ThisThreadsPass>();

std::atomic<std::uint64_t> lastSourceId{0};


}  // namespace

void beginPass(double start) {
  ThisThreadsPass& pass = thisThreadsPasses.get();
  pass.start = start;
  pass.scan = false;
  pass.samples.clear();
}

std::optional<double> passStart() {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  return pass ? pass->start : std::nullopt;
}

bool inScanPass() {
  const ThisThreadsPass* pass = thisThreadsPasses.find();
  return pass && pass->scan;
}

struct ScanPass::Saved {
  ThisThreadsPass pass;
};

ScanPass::ScanPass() {
  if (inScanPass()) return;
  saved_ = std::make_unique<Saved>(Saved{std::move(thisThreadsPasses.get())});
  thisThreadsPasses.get() = {};
  beginPass(monotonicSeconds());
  thisThreadsPasses.get().scan = true;
}

ScanPass::~ScanPass() {
  if (!saved_) return;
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

PassSources::PassSources(const std::shared_ptr<SlowFiles>& slowFiles)
    : stat(slowFiles, "proc/stat", parseProcStat),
      cpuInfo(slowFiles, "proc/cpuinfo", parseCpuInfo),
      memInfo(slowFiles, "proc/meminfo", parseMemInfo),
      diskStats(slowFiles, "proc/diskstats", parseDiskStats),
      netDev(slowFiles, "proc/net/dev", parseNetDev) {}

}  // namespace senscope::linux_monitor
