// NVIDIA GPUs through the process's management-library session (shared with
// the Windows library): one device per GPU, with the readings its first
// answers gave. The session starts on its own thread at the first scan; the
// census names its phase, so the rescan that follows its start finds the GPUs.
#include "gpu_sources.h"
#include "monitor_common/nvml_readings.h"

namespace senscope::linux_monitor {

namespace {

using monitor_common::NvmlGpu;
using monitor_common::NvmlReading;
using monitor_common::NvmlSession;

class NvidiaGpuDevice : public Device {
 public:
  explicit NvidiaGpuDevice(NvmlGpu gpu) : Device(gpu.name), gpu_(std::move(gpu)) {
    for (NvmlReading& reading : monitor_common::nvmlReadings(gpu_)) {
      const std::optional<std::size_t> index = add(static_cast<Kind>(reading.kind), reading.label, reading.unit);
      if (index) readings_.emplace_back(*index, std::move(reading));
    }
  }

 protected:
  void sample(Values& values) override {
    const monitor_common::NvmlSample sample = NvmlSession::process().sample(gpu_);
    // A lost GPU gives nothing: the refresh asks for a rescan, whose census
    // has it as lost, and the new list leaves it out.
    if (sample.lost) return;
    for (const auto& [index, reading] : readings_) values[index] = reading.value(sample, reading.fan);
  }

 private:
  NvmlGpu gpu_;
  std::vector<std::pair<std::size_t, NvmlReading>> readings_;
};

}  // namespace

void addNvidiaGpus(const ScanContext&, Registry& registry) {
  NvmlSession::Census census = NvmlSession::process().gpus();
  const char* where = "NVIDIA management library";
  registry.layoutNote(census.phase == NvmlSession::Phase::Starting ? "nvidia starting" : "nvidia started");
  if (census.phase == NvmlSession::Phase::Starting) {
    registry.sourceMissing(where, "starting: its GPUs appear at the next rescan");
    return;
  }
  if (census.phase == NvmlSession::Phase::Unavailable) {
    registry.sourceMissing(where, "no NVIDIA GPUs: " + census.why);
    return;
  }
  if (!census.why.empty()) registry.sourceMissing(where, census.why);
  registry.sourceFound(where, std::to_string(census.gpus.size()) + " NVIDIA GPUs, driver " +
                                  (census.driver.empty() ? "of unknown version" : census.driver));
  for (NvmlGpu& gpu : census.gpus) registry.add(std::make_unique<NvidiaGpuDevice>(std::move(gpu)));
}

std::string nvidiaCensus() { return NvmlSession::process().census(); }

}  // namespace senscope::linux_monitor
