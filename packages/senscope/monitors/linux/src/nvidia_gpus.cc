// NVIDIA GPUs through the process's management-library session (shared with
// the Windows library): one device per GPU, with the readings its first
// answers gave. The session starts on its own thread at the first scan; the
// census names its phase, so the rescan that follows its start finds the GPUs.
#include "gpu_sources.h"
#include "monitor_common/nvml_readings.h"

namespace senscope::linux_monitor {

namespace {

using monitor_common::NvmlGpu;
using monitor_common::NvmlSession;

class NvidiaGpuDevice : public Device {
 public:
  explicit NvidiaGpuDevice(NvmlGpu gpu)
      : Device(gpu.name), gpu_(std::move(gpu)), readings_(gpu_, [this](std::int32_t kind, const std::string& label, const char* unit) {
          return add(static_cast<Kind>(kind), label, unit);
        }) {}

 protected:
  void sample(Values& values) override {
    const monitor_common::NvmlSample sample = NvmlSession::process().sample(gpu_);
    // A lost GPU gives nothing: the refresh asks for a rescan, whose census
    // has it as lost, and the new list leaves it out.
    if (!sample.lost) readings_.fill(sample, values);
  }

 private:
  NvmlGpu gpu_;
  monitor_common::NvmlReadingSet readings_;
};

}  // namespace

void addNvidiaGpus(const ScanContext&, Registry& registry) {
  NvmlSession::Census census = NvmlSession::process().gpus();
  registry.layoutNote(census.phase == NvmlSession::Phase::Starting ? "nvidia starting" : "nvidia started");
  const monitor_common::NvmlFindings findings = monitor_common::nvmlFindings(census);
  for (const std::string& why : findings.missing) registry.sourceMissing(monitor_common::kNvmlSourceName, why);
  if (findings.found) registry.sourceFound(monitor_common::kNvmlSourceName, *findings.found);
  for (NvmlGpu& gpu : census.gpus) registry.add(std::make_unique<NvidiaGpuDevice>(std::move(gpu)));
}

std::string nvidiaCensus() { return NvmlSession::process().census(); }

}  // namespace senscope::linux_monitor
