// The processor: total and per-processor load from the processor times
// (idle out of kernel plus user) over each window, busy and total processor
// time in seconds, and each processor's clock. A machine whose processors
// need more readings than one device holds gets one device per block of
// processors, the totals on the first.
#include <algorithm>
#include <memory>

#include "counter_history.h"
#include "figures.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using Times = std::vector<ProcessorTimes>;

constexpr double kTickSeconds = 1e-7;  // the processor times count 100 ns
constexpr std::size_t kBlockQuantum = 64;  // blocks are whole processor groups' worth
constexpr std::size_t kDeviceTotals = 3;   // Total Load, Busy Time, Total Time

// Processor time that a window must hold for its load to count, per
// processor: 0.1 s in 100 ns units. The clocks behind the times tick every
// 10 to 16 ms, so a window of one or two ticks could only read 0 or 100%.
constexpr std::uint64_t kLeastTimeInWindow = 1'000'000;

// Busy and total time of each processor, in that order, as the history
// keeps them: kernel time includes idle time.
Counters busyAndTotal(const Times& times) {
  Counters counters;
  counters.reserve(times.size() * 2);
  for (const ProcessorTimes& t : times) {
    const std::uint64_t total = t.kernel + t.user;
    counters.push_back(total - std::min(t.idle, total));
    counters.push_back(total);
  }
  return counters;
}

// The load of the processors [first, end) of a window; since boot while
// too little time lies in it.
double loadOf(const CounterHistory::View& view, std::size_t first, std::size_t end) {
  std::uint64_t busy = 0, total = 0, bootBusy = 0, bootTotal = 0;
  for (std::size_t p = first; p < end; ++p) {
    busy += view.latest.counters[2 * p] - view.base.counters[2 * p];
    total += view.latest.counters[2 * p + 1] - view.base.counters[2 * p + 1];
    bootBusy += view.latest.counters[2 * p];
    bootTotal += view.latest.counters[2 * p + 1];
  }
  double percent = 0;
  if (total >= kLeastTimeInWindow * (end - first) && busyShare(total - busy, total, percent)) return percent;
  busyShare(bootTotal - bootBusy, bootTotal, percent);
  return percent;
}

enum class ClockSource { kNone, kCounters, kCurrentMhz };

// What every block of processors shares: the times, read once per sample
// for all of them, their history, and the clocks.
struct ProcessorFeed {
  ProcessorFeed(SystemSource& s, std::size_t count, ClockSource c, std::shared_ptr<CounterHistory> h)
      : system(s), processors(count), clocks(c), history(std::move(h)) {}

  SystemSource& system;
  std::size_t processors;
  ClockSource clocks;
  std::shared_ptr<CounterHistory> history;
  SharedReading<Times> times;
  SharedReading<std::vector<double>> clockReading;
};

class ProcessorDevice : public Device {
 public:
  ProcessorDevice(std::shared_ptr<ProcessorFeed> feed, const std::string& name, std::size_t first, std::size_t end)
      : Device(first == 0 ? "processor" : "processor " + std::to_string(first), name), feed_(std::move(feed)), first_(first), end_(end) {
    if (first_ == 0) {
      total_ = add(kLoad, "Total Load", "%");
      busyTime_ = add(kOther, "Busy Time", "s");
      totalTime_ = add(kOther, "Total Time", "s");
    }
    for (std::size_t p = first_; p < end_; ++p) loads_.push_back(add(kLoad, core(p) + " Load", "%"));
    if (feed_->clocks != ClockSource::kNone) {
      for (std::size_t p = first_; p < end_; ++p) clocks_.push_back(add(kClock, core(p) + " Clock", "MHz"));
    }
    for (std::size_t p = first_; p < end_; ++p) {
      coreBusy_.push_back(add(kOther, core(p) + " Busy Time", "s"));
      coreTotal_.push_back(add(kOther, core(p) + " Total Time", "s"));
    }
  }

  void tick(double now) override {
    const auto times = feed_->times.get(now, [this] { return feed_->system.processorTimes(); });
    if (times->reply.value && times->reply.value->size() == feed_->processors) {
      feed_->history->add(times->time, busyAndTotal(*times->reply.value));
    } else {
      feed_->history->failed();
    }
  }
  double heldSeconds() const override { return feed_->history->heldSeconds(); }

 protected:
  void sample(Values& values) override {
    if (const auto view = feed_->history->view()) {
      if (total_) {
        put(values, total_, loadOf(*view, 0, feed_->processors));
        std::uint64_t busy = 0, total = 0;
        for (std::size_t p = 0; p < feed_->processors; ++p) {
          busy += view->totals[2 * p];
          total += view->totals[2 * p + 1];
        }
        put(values, busyTime_, static_cast<double>(busy) * kTickSeconds);
        put(values, totalTime_, static_cast<double>(total) * kTickSeconds);
      }
      for (std::size_t p = first_; p < end_; ++p) {
        put(values, loads_[p - first_], loadOf(*view, p, p + 1));
        put(values, coreBusy_[p - first_], static_cast<double>(view->totals[2 * p]) * kTickSeconds);
        put(values, coreTotal_[p - first_], static_cast<double>(view->totals[2 * p + 1]) * kTickSeconds);
      }
    }
    if (clocks_.empty()) return;
    const auto clocks = feed_->clockReading.get(feed_->system.monotonicSeconds(), [this] {
      return feed_->clocks == ClockSource::kCounters ? feed_->system.liveClocks(feed_->processors)
                                                     : feed_->system.processorClocks(feed_->processors);
    });
    if (!clocks->reply.value) return;
    const std::vector<double>& mhz = *clocks->reply.value;
    for (std::size_t p = first_; p < end_ && p < mhz.size(); ++p) {
      if (mhz[p] > 0) put(values, clocks_[p - first_], mhz[p]);
    }
  }

 private:
  static std::string core(std::size_t p) { return "Core " + std::to_string(p); }

  std::shared_ptr<ProcessorFeed> feed_;
  std::size_t first_, end_;
  std::optional<std::size_t> total_, busyTime_, totalTime_;
  std::vector<std::optional<std::size_t>> loads_, clocks_, coreBusy_, coreTotal_;
};

// Processors per device: all of them while their readings fit one device,
// otherwise whole multiples of a group's 64 that fit beside the totals.
std::size_t processorsPerDevice(std::size_t processors, std::size_t readingsEach) {
  const auto fit = static_cast<std::size_t>(kReadingIndices);
  if (processors * readingsEach + kDeviceTotals <= fit) return std::max<std::size_t>(processors, 1);
  const std::size_t most = (fit - kDeviceTotals) / readingsEach;
  return std::max(kBlockQuantum, most / kBlockQuantum * kBlockQuantum);
}

class ProcessorSource : public Source {
 public:
  ProcessorSource(SystemSource& system, const SystemFacts& facts, HistoryStore& histories)
      : system_(system), model_(facts.processorName.empty() ? "CPU" : facts.processorName), histories_(histories) {}

  // The processors are found once: Windows adds none to a running system.
  void scan(const KnownDevices& /*known*/, DeviceList& devices) override {
    if (scanned_) {
      for (const auto& device : blocks_) devices.push_back(device);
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
    auto feed = std::make_shared<ProcessorFeed>(system_, count, chooseClocks(count), histories_.claim("processor"));
    feed->history->add(system_.monotonicSeconds(), busyAndTotal(*times.value));

    const std::size_t each = feed->clocks == ClockSource::kNone ? 3 : 4;
    const std::size_t block = processorsPerDevice(count, each);
    for (std::size_t first = 0; first < count; first += block) {
      const std::size_t end = std::min(count, first + block);
      const std::string name =
          first == 0 ? model_ : model_ + " Cores " + std::to_string(first) + "-" + std::to_string(end - 1);
      blocks_.push_back(std::make_shared<ProcessorDevice>(feed, name, first, end));
    }
    for (const auto& device : blocks_) devices.push_back(device);
  }

 private:
  ClockSource chooseClocks(std::size_t count) {
    const Reply<std::vector<double>> live = system_.liveClocks(count);
    if (live.value) {
      findings_.foundIn("\\Processor Information counters", "live clock of " + std::to_string(count) + " processors");
      return ClockSource::kCounters;
    }
    findings_.missingIn("\\Processor Information counters", live.failure);
    const Reply<std::vector<double>> clocks = system_.processorClocks(count);
    if (clocks.value && clocks.value->size() >= count) {
      findings_.foundIn("CallNtPowerInformation", "clock of " + std::to_string(count) + " processors (CurrentMhz)");
      return ClockSource::kCurrentMhz;
    }
    findings_.missingIn("CallNtPowerInformation", clocks.value ? "fewer clocks than processors" : clocks.failure);
    return ClockSource::kNone;
  }

  SystemSource& system_;
  std::string model_;
  HistoryStore& histories_;
  bool scanned_ = false;
  DeviceList blocks_;
};

}  // namespace

std::unique_ptr<Source> processorSource(SystemSource& system, const SystemFacts& facts, HistoryStore& histories) {
  return std::make_unique<ProcessorSource>(system, facts, histories);
}

}  // namespace senscope::windows_monitor
