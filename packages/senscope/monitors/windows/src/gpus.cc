// GPUs: NVIDIA's through the management library (the session shared with the
// Linux library), and every adapter's load and memory in use from the GPU
// performance counters, which need no vendor library. The counters are
// costly with many processes: collected at most once a second, whoever asks.
// A card both read is one device, the management library's: the counters'
// adapter with its PCI ids is left out while the library lists the GPU, and
// stays where the library is missing, not started yet or gives no ids.
#include <memory>
#include <mutex>
#include <set>

#include "gpu_counters.h"
#include "monitor_common/nvml_readings.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using monitor_common::NvmlGpu;
using monitor_common::NvmlSession;

constexpr double kCounterSpacing = 1.0;  // seconds
constexpr double kBytesPerGiB = 1073741824.0;

// What the NVIDIA source's scan made devices of, for the counter source,
// which scans after it in the same rescan.
struct NvidiaScan {
  std::vector<monitor_common::NvmlPciIds> cards;  // of each GPU that gave its PCI ids
};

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
  NvidiaSource(SystemSource& system, std::shared_ptr<NvidiaScan> scanned)
      : system_(system), scanned_(std::move(scanned)) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    scanned_->cards.clear();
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
      if (gpu.pci) scanned_->cards.push_back(*gpu.pci);
      devices.push_back(keptOrNew(known, "nvidia " + gpu.uuid, [&] { return std::make_shared<NvidiaGpuDevice>(gpu); }));
    }
  }

 private:
  SystemSource& system_;
  std::shared_ptr<NvidiaScan> scanned_;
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
  GpuCounterSource(SystemSource& system, std::shared_ptr<const NvidiaScan> nvidia)
      : cache_(system), nvidia_(std::move(nvidia)) {}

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
    const auto& descriptions = sample->reply.value->adapters;
    const std::set<std::string> elsewhere = adaptersOfGpus(sample->adapters, descriptions, nvidia_->cards);
    std::string readElsewhere;
    for (const GpuAdapterLoad& adapter : sample->adapters) {
      const auto described = descriptions.find(adapter.luid);
      // Physical adapters of one LUID (a linked pair) share its name; the
      // list's naming numbers the second.
      const std::string name = described != descriptions.end() ? described->second.name : "GPU " + adapter.luid;
      if (elsewhere.count(adapter.adapter)) {
        readElsewhere += (readElsewhere.empty() ? "" : ", ") + name + " (" + adapter.adapter + ")";
        continue;
      }
      devices.push_back(keptOrNew(known, "gpu " + adapter.adapter,
                                  [&] { return std::make_shared<GpuAdapterDevice>(cache_, adapter, name); }));
    }
    if (!readElsewhere.empty()) {
      findings_.foundIn(where, "read through the " + std::string(monitor_common::kNvmlSourceName) +
                                   " instead: " + readElsewhere);
    }
  }

 private:
  GpuCounterCache cache_;
  std::shared_ptr<const NvidiaScan> nvidia_;
};

}  // namespace

std::vector<std::unique_ptr<Source>> gpuSources(SystemSource& system) {
  auto scanned = std::make_shared<NvidiaScan>();
  std::vector<std::unique_ptr<Source>> sources;
  sources.push_back(std::make_unique<NvidiaSource>(system, scanned));
  sources.push_back(std::make_unique<GpuCounterSource>(system, scanned));
  return sources;
}

}  // namespace senscope::windows_monitor
