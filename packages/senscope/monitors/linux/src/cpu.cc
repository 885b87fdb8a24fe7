// The processor: total and per-processor load from /proc/stat, as the change
// between two refreshes, and each processor's clock from cpufreq, or from
// /proc/cpuinfo where cpufreq is absent.
#include <algorithm>
#include <map>
#include <memory>

#include "change_rate.h"
#include "proc_parsers.h"
#include "sources.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

constexpr const char* kStatFile = "proc/stat";
constexpr const char* kCpuInfoFile = "proc/cpuinfo";

std::string cpufreqFile(int processor) {
  return "sys/devices/system/cpu/cpu" + std::to_string(processor) + "/cpufreq/scaling_cur_freq";
}

class ProcessorDevice : public Device {
 public:
  ProcessorDevice(const RootFolder& root, const ProcStat& stat, const CpuInfo& info)
      : Device(info.model.empty() ? "CPU" : info.model), root_(root) {
    if (stat.all) total_.index = add(kLoad, "Total Load", "%");
    for (const auto& [number, times] : stat.processors) {
      Processor& p = processors_[number];
      p.load.index = add(kLoad, "Core " + std::to_string(number) + " Load", "%");
    }
    for (auto& [number, p] : processors_) {
      if (root_.exists(cpufreqFile(number))) {
        p.clockFromCpufreq = true;
      } else if (!info.mhz.count(number)) {
        continue;
      }
      p.clock = add(kClock, "Core " + std::to_string(number) + " Clock", "MHz");
      readsCpuInfo_ = readsCpuInfo_ || (p.clock && !p.clockFromCpufreq);
    }
    // The open-time figures are the base of the first refresh's load.
    Values ignored(readingCount());
    applyStat(stat, ignored);
  }

  int cpufreqClocks() const {
    return static_cast<int>(std::count_if(processors_.begin(), processors_.end(),
                                          [](const auto& p) { return p.second.clock && p.second.clockFromCpufreq; }));
  }
  int cpuinfoClocks() const {
    return static_cast<int>(std::count_if(processors_.begin(), processors_.end(),
                                          [](const auto& p) { return p.second.clock && !p.second.clockFromCpufreq; }));
  }

 protected:
  void sample(Values& values) override {
    if (std::optional<std::string> text = root_.read(kStatFile)) applyStat(parseProcStat(*text), values);
    CpuInfo info;
    if (readsCpuInfo_) {
      if (std::optional<std::string> text = root_.read(kCpuInfoFile)) info = parseCpuInfo(*text);
    }
    for (auto& [number, p] : processors_) {
      if (!p.clock) continue;
      if (!p.clockFromCpufreq) {
        if (auto mhz = info.mhz.find(number); mhz != info.mhz.end()) values[*p.clock] = mhz->second;
      } else if (std::optional<std::string> text = root_.read(cpufreqFile(number))) {
        // cpufreq writes kHz.
        if (std::optional<double> khz = parseNumber(firstLine(*text)); khz && *khz > 0) {
          values[*p.clock] = *khz / 1000.0;
        }
      }
    }
  }

 private:
  // Busy jiffies per jiffy, as a percentage.
  struct Load : RateReading {
    void update(const std::optional<CpuTimes>& times, Values& values) {
      RateReading::update(times ? std::optional<std::uint64_t>(times->busy) : std::nullopt,
                          times ? std::optional<double>(static_cast<double>(times->total)) : std::nullopt,
                          100.0, 1.0, values, 100.0);
    }
  };
  struct Processor {
    Load load;
    std::optional<std::size_t> clock;
    bool clockFromCpufreq = false;
  };

  void applyStat(const ProcStat& stat, Values& values) {
    total_.update(stat.all, values);
    for (auto& [number, p] : processors_) {
      auto times = stat.processors.find(number);
      p.load.update(times == stat.processors.end() ? std::nullopt : std::optional<CpuTimes>(times->second),
                    values);
    }
  }

  RootFolder root_;
  Load total_;
  std::map<int, Processor> processors_;
  bool readsCpuInfo_ = false;
};

}  // namespace

void addProcessor(const RootFolder& root, Registry& registry) {
  const std::optional<std::string> statText = root.read(kStatFile);
  const std::optional<std::string> infoText = root.read(kCpuInfoFile);
  const ProcStat stat = statText ? parseProcStat(*statText) : ProcStat{};
  const CpuInfo info = infoText ? parseCpuInfo(*infoText) : CpuInfo{};

  const std::size_t processors = stat.processors.empty() ? static_cast<std::size_t>(info.processors)
                                                         : stat.processors.size();
  registry.machineFact("CPU", (info.model.empty() ? std::string("unknown model") : info.model) + ", " +
                                  std::to_string(processors) + " logical processors");
  if (!infoText) registry.sourceMissing("/proc/cpuinfo", "CPU model and clock");
  if (stat.processors.empty() && !stat.all) {
    registry.sourceMissing("/proc/stat", "CPU load");
    return;
  }
  auto device = std::make_unique<ProcessorDevice>(root, stat, info);
  registry.sourceFound("/proc/stat", "load of " + std::to_string(stat.processors.size()) + " processors");
  const int fromCpufreq = device->cpufreqClocks();
  const int fromCpuinfo = device->cpuinfoClocks();
  if (fromCpufreq) registry.sourceFound("cpufreq", "clock of " + std::to_string(fromCpufreq) + " processors");
  else registry.sourceMissing("/sys/devices/system/cpu/cpu*/cpufreq", "CPU clock");
  if (fromCpuinfo) registry.sourceFound("/proc/cpuinfo", "clock of " + std::to_string(fromCpuinfo) + " processors");
  registry.add(std::move(device));
}

}  // namespace senscope::linux_monitor
