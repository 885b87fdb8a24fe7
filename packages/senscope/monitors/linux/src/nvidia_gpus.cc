// NVIDIA GPUs through the process's management-library session (shared with
// the Windows library): one device per GPU, with the readings its first
// answers gave. The session starts on its own thread at the first scan; the
// census names its phase, so the rescan that follows its start finds the GPUs.
#include "gpu_sources.h"
#include "monitor_common/nvml_session.h"

namespace senscope::linux_monitor {

namespace {

using monitor_common::NvmlGpu;
using monitor_common::NvmlSession;
using monitor_common::put;

class NvidiaGpuDevice : public Device {
 public:
  explicit NvidiaGpuDevice(NvmlGpu gpu) : Device(gpu.name), gpu_(std::move(gpu)) {
    if (gpu_.temperature) temperature_ = add(kTemperature, "GPU Temperature", "°C");
    for (unsigned fan = 0; fan < gpu_.fans; ++fan) fans_.push_back(add(kLoad, "Fan " + std::to_string(fan + 1) + " Level", "%"));
    if (gpu_.power) power_ = add(kPower, "GPU Power", "W");
    if (gpu_.graphicsClock) graphicsClock_ = add(kClock, "Graphics Clock", "MHz");
    if (gpu_.memoryClock) memoryClock_ = add(kClock, "Memory Clock", "MHz");
    if (gpu_.utilization) {
      gpuLoad_ = add(kLoad, "GPU Load", "%");
      memoryLoad_ = add(kLoad, "Memory Controller Load", "%");
    }
    if (gpu_.memory) {
      usedMemory_ = add(kOther, "Used Memory", "GiB");
      totalMemory_ = add(kOther, "Total Memory", "GiB");
    }
  }

 protected:
  void sample(Values& values) override {
    const monitor_common::NvmlSample sample = NvmlSession::process().sample(gpu_);
    // A lost GPU gives nothing: the refresh asks for a rescan, whose census
    // has it as lost, and the new list leaves it out.
    if (sample.lost) return;
    auto set = [&](const std::optional<std::size_t>& index, const std::optional<double>& value) {
      if (value) put(values, index, *value);
    };
    set(temperature_, sample.temperature);
    for (std::size_t fan = 0; fan < fans_.size() && fan < sample.fans.size(); ++fan) set(fans_[fan], sample.fans[fan]);
    set(power_, sample.power);
    set(graphicsClock_, sample.graphicsClock);
    set(memoryClock_, sample.memoryClock);
    set(gpuLoad_, sample.gpuLoad);
    set(memoryLoad_, sample.memoryLoad);
    set(usedMemory_, sample.usedMemory);
    set(totalMemory_, sample.totalMemory);
  }

 private:
  NvmlGpu gpu_;
  std::optional<std::size_t> temperature_, power_, graphicsClock_, memoryClock_, gpuLoad_, memoryLoad_, usedMemory_,
      totalMemory_;
  std::vector<std::optional<std::size_t>> fans_;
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
