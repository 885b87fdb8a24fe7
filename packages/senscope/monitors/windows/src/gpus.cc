// GPUs: NVIDIA's through the management library (the session shared with the
// Linux library), and every adapter's load and memory in use from the GPU
// performance counters, which need no vendor library. The counters are
// costly with many processes: collected at most once a second, whoever asks.
#include <memory>
#include <mutex>

#include "gpu_counters.h"
#include "monitor_common/nvml_readings.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using monitor_common::NvmlGpu;
using monitor_common::NvmlSession;

constexpr double kCounterSpacing = 1.0;  // seconds
constexpr double kBytesPerGiB = 1073741824.0;

class NvidiaGpuDevice : public Device {
 public:
  explicit NvidiaGpuDevice(NvmlGpu gpu)
      : Device("nvidia " + gpu.uuid, gpu.name),
        gpu_(std::move(gpu)),
        readings_(gpu_, [this](std::int32_t kind, const std::string& label, const char* unit) {
          return add(static_cast<Kind>(kind), label, unit);
        }) {}

 protected:
  void sample(Values& values) override {
    const monitor_common::NvmlSample sample = NvmlSession::process().sample(gpu_);
    if (!sample.lost) readings_.fill(sample, values);  // a lost GPU leaves at the next rescan
  }

 private:
  NvmlGpu gpu_;
  monitor_common::NvmlReadingSet readings_;
};

class NvidiaSource : public Source {
 public:
  explicit NvidiaSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    NvmlSession* session = system_.nvmlSession();
    if (!session) {
      findings_.missingIn(monitor_common::kNvmlSourceName, "not read on this system");
      return;
    }
    NvmlSession::Census census = session->gpus();
    const monitor_common::NvmlFindings findings = monitor_common::nvmlFindings(census);
    for (const std::string& why : findings.missing) findings_.missingIn(monitor_common::kNvmlSourceName, why);
    if (findings.found) findings_.foundIn(monitor_common::kNvmlSourceName, *findings.found);
    for (NvmlGpu& gpu : census.gpus) {
      devices.push_back(keptOrNew(known, "nvidia " + gpu.uuid, [&] { return std::make_shared<NvidiaGpuDevice>(gpu); }));
    }
  }

 private:
  SystemSource& system_;
};

// The counters' answer, taken again only once it is a second old.
class GpuCounterCache {
 public:
  explicit GpuCounterCache(SystemSource& system) : system_(system) {}

  struct Sample {
    double time = 0;
    Reply<GpuCounterAnswer> reply;
    std::vector<GpuAdapterLoad> adapters;
  };
  std::shared_ptr<const Sample> get() {
    std::lock_guard<std::mutex> alone(lock_);
    const double now = system_.monotonicSeconds();
    if (!sample_ || now - sample_->time >= kCounterSpacing || now < sample_->time) {
      auto sample = std::make_shared<Sample>();
      sample->time = now;
      sample->reply = system_.gpuCounters();
      if (sample->reply.value) sample->adapters = adapterLoads(*sample->reply.value);
      sample_ = std::move(sample);
    }
    return sample_;
  }

 private:
  SystemSource& system_;
  std::mutex lock_;
  std::shared_ptr<const Sample> sample_;
};

class GpuAdapterDevice : public Device {
 public:
  GpuAdapterDevice(GpuCounterCache& cache, const GpuAdapterLoad& adapter, const std::string& name)
      : Device("gpu " + adapter.adapter, name), cache_(cache), adapter_(adapter.adapter) {
    load_ = add(kLoad, "GPU Load", "%");
    dedicated_ = add(kOther, "Dedicated Memory", "GiB");
    shared_ = add(kOther, "Shared Memory", "GiB");
  }

 protected:
  void sample(Values& values) override {
    const auto sample = cache_.get();
    for (const GpuAdapterLoad& adapter : sample->adapters) {
      if (adapter.adapter != adapter_) continue;
      if (adapter.load) put(values, load_, *adapter.load);
      if (adapter.dedicatedBytes) put(values, dedicated_, *adapter.dedicatedBytes / kBytesPerGiB);
      if (adapter.sharedBytes) put(values, shared_, *adapter.sharedBytes / kBytesPerGiB);
    }
  }

 private:
  GpuCounterCache& cache_;
  std::string adapter_;
  std::optional<std::size_t> load_, dedicated_, shared_;
};

class GpuCounterSource : public Source {
 public:
  explicit GpuCounterSource(SystemSource& system) : cache_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const auto sample = cache_.get();
    const char* where = "\\GPU Engine and \\GPU Adapter Memory counters";
    if (!sample->reply.value) {
      findings_.missingIn(where, sample->reply.failure);
      return;
    }
    if (sample->adapters.empty()) {
      findings_.missingIn(where, "no GPU adapters");
      return;
    }
    findings_.foundIn(where, std::to_string(sample->adapters.size()) + " GPU adapters");
    const auto& names = sample->reply.value->adapterNames;
    for (const GpuAdapterLoad& adapter : sample->adapters) {
      const auto named = names.find(adapter.luid);
      // Physical adapters of one LUID (a linked pair) share its name; the
      // list's naming numbers the second.
      const std::string name = named != names.end() ? named->second : "GPU " + adapter.luid;
      devices.push_back(keptOrNew(known, "gpu " + adapter.adapter,
                                  [&] { return std::make_shared<GpuAdapterDevice>(cache_, adapter, name); }));
    }
  }

 private:
  GpuCounterCache cache_;
};

}  // namespace

std::unique_ptr<Source> nvidiaSource(SystemSource& system) { return std::make_unique<NvidiaSource>(system); }
std::unique_ptr<Source> gpuCounterSource(SystemSource& system) { return std::make_unique<GpuCounterSource>(system); }

}  // namespace senscope::windows_monitor
