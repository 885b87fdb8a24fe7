// The processor: total and per-processor load from /proc/stat, over each
// load's window, with the busy and total time in all beside each load, and
// each processor's clock from cpufreq, or from
// /proc/cpuinfo where cpufreq is absent. A machine whose processors need more
// readings than one device holds gets one device per block of processors,
// the totals on the first.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cpu_name.h"
#include "sources.h"
#include "text_parsing.h"
#include "window_readings.h"

namespace senscope::linux_monitor {

namespace {

// Readings of all processors together (load, busy and total time), and of
// each processor (the same, and its clock).
constexpr int kTotalReadings = 3;
constexpr int kProcessorReadings = 4;
// A block of processors with the totals fits one device.
constexpr int kBlockProcessors = (senscope::kReadingIndices - kTotalReadings) / kProcessorReadings;

// /proc/stat counts in USER_HZ ticks: 100 a second unless the system says otherwise.
double jiffiesPerSecond() {
  static const double ticks = [] {
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    return static_cast<double>(perSecond > 0 ? perSecond : 100);
  }();
  return ticks;
}

std::string cpufreqFile(int processor) {
  return "sys/devices/system/cpu/cpu" + std::to_string(processor) + "/cpufreq/scaling_cur_freq";
}

struct ProcessorPlan {
  int number;
  bool cpufreq;  // clock from cpufreq; otherwise from /proc/cpuinfo, or none
  bool clock;
};

class ProcessorDevice : public Device {
 public:
  ProcessorDevice(std::string name, const ScanContext& scan, bool withTotal, std::vector<ProcessorPlan> plans)
      : Device(std::move(name)), sources_(scan.sources), slowFiles_(scan.slowFiles) {
    if (withTotal) total_ = loadWithTimes(scan.windows, "", "Total Load", "cpu load");
    for (const ProcessorPlan& plan : plans) {
      const std::string core = "Core " + std::to_string(plan.number) + " ";
      processors_.push_back({plan,
                             loadWithTimes(scan.windows, core, core + "Load",
                                           "cpu" + std::to_string(plan.number) + " load"),
                             std::nullopt, 0, nullptr});
    }
    for (Processor& p : processors_) {
      if (p.plan.clock) p.clock = add(kClock, "Core " + std::to_string(p.plan.number) + " Clock", "MHz");
      readsCpuInfo_ = readsCpuInfo_ || (p.plan.clock && !p.plan.cpufreq);
      if (p.clock && p.plan.cpufreq) {
        // Read as the sensor files are: a cpufreq file that hangs never holds a pass.
        bool fresh = false;
        p.cpufreq = slowFiles_->slot(cpufreqFile(p.plan.number), fresh);
        if (fresh) scan.freshSlots.push_back(p.cpufreq);
      }
    }
  }

  // The samples of the scan are the start of the first refresh's windows.
  void prime() {
    Values ignored(readingCount());
    applyStat(ignored);
  }

 protected:
  void feed(Values& values) override { applyStat(values); }

  void sample(Values& values) override {
    applyStat(values);
    std::shared_ptr<const SourceSample<CpuInfo>> info;
    if (readsCpuInfo_) info = sources_->cpuInfo.get();
    for (const Processor& p : processors_) {
      if (!p.clock) continue;
      if (!p.plan.cpufreq) {
        if (!info || !info->parsed) continue;
        if (auto mhz = info->parsed->mhz.find(p.plan.number); mhz != info->parsed->mhz.end()) {
          values[*p.clock] = mhz->second;
        }
      } else if (std::optional<std::string> text = slowFiles_->readInPass(p.cpufreq)) {
        // cpufreq writes kHz.
        if (std::optional<double> khz = parseNumber(firstLine(*text)); khz && *khz > 0) {
          values[*p.clock] = *khz / 1000.0;
        }
      }
    }
  }

 private:
  struct Processor {
    ProcessorPlan plan;
    LoadReading load;
    std::optional<std::size_t> clock;
    std::size_t row = 0;  // where /proc/stat listed the processor last
    std::shared_ptr<FileSlot> cpufreq;
  };

  // A load with its busy and total time, labelled from `prefix` ("", "Core 3 ").
  LoadReading loadWithTimes(WindowClaims& windows, const std::string& prefix, const std::string& loadLabel,
                            const std::string& key) {
    LoadReading load(add(kLoad, loadLabel, "%"), windows, key);
    return load.withTimes(add(kOther, prefix + "Busy Time", "s"), add(kOther, prefix + "Total Time", "s"),
                          jiffiesPerSecond());
  }

  void applyStat(Values& values) {
    const std::shared_ptr<const SourceSample<ProcStat>> stat = sources_->stat.get();
    if (!stat->parsed) return;
    if (total_.window) total_.update(stat->time, stat->parsed->all ? &*stat->parsed->all : nullptr, values);
    for (Processor& p : processors_) p.load.update(stat->time, stat->parsed->find(p.plan.number, p.row), values);
  }

  std::shared_ptr<PassSources> sources_;
  std::shared_ptr<SlowFiles> slowFiles_;
  LoadReading total_;
  std::vector<Processor> processors_;
  bool readsCpuInfo_ = false;
};

}  // namespace

void addProcessor(const ScanContext& scan, Registry& registry) {
  const auto statSample = scan.sources->stat.get();
  const auto infoSample = scan.sources->cpuInfo.get();
  const ProcStat stat = statSample->parsed.value_or(ProcStat{});
  const CpuInfo info = infoSample->parsed.value_or(CpuInfo{});

  const std::size_t processors = stat.processors.empty() ? static_cast<std::size_t>(info.processors)
                                                         : stat.processors.size();
  const std::string model = processorName(scan, info);
  registry.machineFact("CPU", (model == "CPU" ? std::string("unknown model") : model) + ", " +
                                  std::to_string(processors) + " logical processors");
  if (!infoSample->parsed) registry.sourceMissing("/proc/cpuinfo", "CPU model and clock");
  if (stat.processors.empty() && !stat.all) {
    registry.sourceMissing("/proc/stat", "CPU load");
    return;
  }

  std::vector<ProcessorPlan> plans;
  std::size_t readings = stat.all ? kTotalReadings : 0;
  int fromCpufreq = 0, fromCpuinfo = 0;
  for (const auto& [number, times] : stat.processors) {
    const bool cpufreq = scan.root.exists(cpufreqFile(number));
    const bool clock = cpufreq || info.mhz.count(number);
    plans.push_back({number, cpufreq, clock});
    readings += clock ? kProcessorReadings : kProcessorReadings - 1;
    fromCpufreq += cpufreq;
    fromCpuinfo += clock && !cpufreq;
  }
  registry.sourceFound("/proc/stat", "load of " + std::to_string(stat.processors.size()) + " processors");
  if (fromCpufreq) registry.sourceFound("cpufreq", "clock of " + std::to_string(fromCpufreq) + " processors");
  else registry.sourceMissing("/sys/devices/system/cpu/cpu*/cpufreq", "CPU clock");
  if (fromCpuinfo) registry.sourceFound("/proc/cpuinfo", "clock of " + std::to_string(fromCpuinfo) + " processors");

  const std::size_t block = readings <= static_cast<std::size_t>(senscope::kReadingIndices)
                                ? std::max<std::size_t>(plans.size(), 1)
                                : static_cast<std::size_t>(kBlockProcessors);
  for (std::size_t first = 0; first == 0 || first < plans.size(); first += block) {
    const std::size_t end = std::min(plans.size(), first + block);
    std::vector<ProcessorPlan> part(plans.begin() + static_cast<std::ptrdiff_t>(first),
                                    plans.begin() + static_cast<std::ptrdiff_t>(end));
    std::string name = model;
    if (first > 0) {
      name += " Cores " + std::to_string(part.front().number) + "-" + std::to_string(part.back().number);
    }
    auto device = std::make_unique<ProcessorDevice>(name, scan, first == 0 && stat.all, std::move(part));
    device->prime();
    registry.add(std::move(device));
    if (end >= plans.size()) break;
  }
}

}  // namespace senscope::linux_monitor
