// Memory and swap from /proc/meminfo, in GiB (2^30 bytes) and percent.
#include <cstdio>
#include <memory>

#include "proc_parsers.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

constexpr double kGibPerKb = 1.0 / (1024.0 * 1024.0);

// MemAvailable came with Linux 3.14; before it, free plus caches is the estimate.
std::optional<std::uint64_t> availableKb(const MemInfo& info) {
  if (info.memAvailable) return info.memAvailable;
  if (!info.memFree || !info.buffers || !info.cached) return std::nullopt;
  return *info.memFree + *info.buffers + *info.cached;
}

class MemoryDevice : public Device {
 public:
  MemoryDevice(std::shared_ptr<PassSources> sources, bool withSwap) : Device("Memory"), sources_(std::move(sources)) {
    memory_ = addPart("Memory");
    if (withSwap) swap_ = addPart("Swap");
  }

 protected:
  void sample(Values& values) override {
    const auto sample = sources_->memInfo.get();
    if (!sample->parsed) return;
    const MemInfo& info = *sample->parsed;
    fill(memory_, info.memTotal, availableKb(info), values);
    if (swap_) fill(*swap_, info.swapTotal, info.swapFree, values);
  }

 private:
  struct Part {
    std::optional<std::size_t> total, used, available, load;
  };

  Part addPart(const std::string& what) {
    return Part{add(kOther, "Total " + what, "GiB"), add(kOther, "Used " + what, "GiB"),
                add(kOther, "Available " + what, "GiB"), add(kLoad, what + " Load", "%")};
  }

  static void fill(const Part& part, std::optional<std::uint64_t> totalKb,
                   std::optional<std::uint64_t> availableKb, Values& values) {
    if (!totalKb) return;
    const auto set = [&](const std::optional<std::size_t>& index, double value) {
      if (index) values[*index] = value;
    };
    set(part.total, *totalKb * kGibPerKb);
    if (!availableKb || *availableKb > *totalKb) return;
    const std::uint64_t usedKb = *totalKb - *availableKb;
    set(part.available, *availableKb * kGibPerKb);
    set(part.used, usedKb * kGibPerKb);
    if (*totalKb > 0) set(part.load, 100.0 * static_cast<double>(usedKb) / static_cast<double>(*totalKb));
  }

  std::shared_ptr<PassSources> sources_;
  Part memory_;
  std::optional<Part> swap_;
};

}  // namespace

void addMemory(const ScanContext& scan, Registry& registry) {
  const auto sample = scan.sources->memInfo.get();
  const MemInfo info = sample->parsed.value_or(MemInfo{});
  if (!info.memTotal) {
    registry.sourceMissing("/proc/meminfo", "memory");
    return;
  }
  char size[32];
  std::snprintf(size, sizeof size, "%.1f GiB", *info.memTotal * kGibPerKb);
  registry.machineFact("Memory", size);
  const bool withSwap = info.swapTotal.value_or(0) > 0;
  registry.sourceFound("/proc/meminfo", withSwap ? "memory and swap" : "memory (no swap)");
  registry.add(std::make_unique<MemoryDevice>(scan.sources, withSwap));
}

}  // namespace senscope::linux_monitor
