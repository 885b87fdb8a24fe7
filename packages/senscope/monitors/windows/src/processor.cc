// The processor: total and per-processor load from the processor times
// (idle out of kernel plus user), and each processor's clock.
#include <memory>

#include "figures.h"
#include "sample_window.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using Times = std::vector<ProcessorTimes>;

bool continues(const Times& before, const Times& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (after[i].idle < before[i].idle || after[i].kernel < before[i].kernel || after[i].user < before[i].user) {
      return false;
    }
  }
  return true;
}

// Processor time that a window must hold for its load to count, per
// processor: 0.1 s in 100 ns units. The clocks behind the times tick every
// 10 to 16 ms, so a window of one or two ticks (a pass right after open)
// could only read 0 or 100%.
constexpr std::uint64_t kLeastTimeInWindow = 1'000'000;

// The load between two samples of `processors` processors (one, or their
// sum); since boot while too little time lies between.
double loadBetween(const ProcessorTimes& base, const ProcessorTimes& latest, std::size_t processors = 1) {
  double percent = 0;
  const std::uint64_t total = (latest.kernel - base.kernel) + (latest.user - base.user);
  if (total >= kLeastTimeInWindow * processors && busyShare(latest.idle - base.idle, total, percent)) return percent;
  busyShare(latest.idle, latest.kernel + latest.user, percent);
  return percent;
}

ProcessorTimes sum(const Times& times) {
  ProcessorTimes all;
  for (const ProcessorTimes& t : times) {
    all.idle += t.idle;
    all.kernel += t.kernel;
    all.user += t.user;
  }
  return all;
}

class ProcessorDevice : public Device {
 public:
  ProcessorDevice(SystemSource& system, const std::string& model, const Times& times, bool withClocks)
      : Device("processor", model.empty() ? "CPU" : model), system_(system), processors_(times.size()) {
    total_ = add(kLoad, "Total Load", "%");
    for (std::size_t i = 0; i < processors_; ++i) loads_.push_back(add(kLoad, "Core " + std::to_string(i) + " Load", "%"));
    if (withClocks) {
      for (std::size_t i = 0; i < processors_; ++i) {
        clocks_.push_back(add(kClock, "Core " + std::to_string(i) + " Clock", "MHz"));
      }
    }
    // The window starts at open.
    window_.add(system_.monotonicSeconds(), times, continues);
  }

 protected:
  void sample(Values& values) override {
    const auto times = shared_.get(system_.monotonicSeconds(), [this] { return system_.processorTimes(); });
    // The clocks are asked again with the times, not more often.
    const bool fresh = !sampled_ || times->time != lastSample_;
    sampled_ = true;
    lastSample_ = times->time;
    if (times->reply.value && times->reply.value->size() == processors_) {
      window_.add(times->time, *times->reply.value, continues);
      const Times& base = window_.base().counters;
      const Times& latest = window_.latest().counters;
      put(values, total_, loadBetween(sum(base), sum(latest), processors_));
      for (std::size_t i = 0; i < processors_; ++i) put(values, loads_[i], loadBetween(base[i], latest[i]));
    }
    if (clocks_.empty() || !fresh) return;
    const Reply<std::vector<double>> clocks = system_.processorClocks(processors_);
    if (!clocks.value) return;
    for (std::size_t i = 0; i < clocks_.size() && i < clocks.value->size(); ++i) {
      if ((*clocks.value)[i] > 0) put(values, clocks_[i], (*clocks.value)[i]);
    }
  }

 private:
  SystemSource& system_;
  std::size_t processors_;
  std::optional<std::size_t> total_;
  std::vector<std::optional<std::size_t>> loads_, clocks_;
  SharedReading<Times> shared_;
  SampleWindow<Times> window_;
  bool sampled_ = false;
  double lastSample_ = 0;
};

class ProcessorSource : public Source {
 public:
  ProcessorSource(SystemSource& system, const SystemFacts& facts) : system_(system), model_(facts.processorName) {}

  // The processors are found once: Windows adds none to a running process's view.
  void scan(const KnownDevices& known, DeviceList& devices) override {
    if (scanned_) {
      if (auto it = known.find("processor"); it != known.end()) devices.push_back(it->second);
      return;
    }
    scanned_ = true;
    const Reply<Times> times = system_.processorTimes();
    if (!times.value || times.value->empty()) {
      findings_.missingIn("NtQuerySystemInformation", times.value ? "no processors" : times.failure);
      return;
    }
    const std::size_t count = times.value->size();
    findings_.foundIn("NtQuerySystemInformation", "load of " + std::to_string(count) + " processors");
    const Reply<std::vector<double>> clocks = system_.processorClocks(count);
    const bool withClocks = clocks.value && clocks.value->size() >= count;
    if (withClocks) findings_.foundIn("CallNtPowerInformation", "clock of " + std::to_string(count) + " processors");
    else findings_.missingIn("CallNtPowerInformation", clocks.value ? "fewer clocks than processors" : clocks.failure);
    devices.push_back(std::make_shared<ProcessorDevice>(system_, model_, *times.value, withClocks));
  }

 private:
  SystemSource& system_;
  std::string model_;
  bool scanned_ = false;
};

}  // namespace

std::unique_ptr<Source> processorSource(SystemSource& system, const SystemFacts& facts) {
  return std::make_unique<ProcessorSource>(system, facts);
}

}  // namespace senscope::windows_monitor
