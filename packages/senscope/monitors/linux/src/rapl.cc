// CPU package, core, uncore and DRAM power from RAPL (powercap's intel-rapl
// zones, which AMD processors give too): each zone's energy counter, in µJ,
// as a total in Wh that keeps growing across the counter's wrap at
// max_energy_range_uj, and its power over the same windows as every rate.
// Most kernels let only root read energy_uj; the details say so when it
// cannot be read.
#include <map>
#include <memory>
#include <mutex>

#include "clean_names.h"
#include "sources.h"
#include "text_parsing.h"
#include "window_readings.h"

namespace senscope::linux_monitor {

namespace {

using monitor_common::put;

constexpr const char* kPowercap = "sys/class/powercap";
constexpr double kMicrojoulesPerWh = 3.6e9;

// The totals of every zone of every root the process opened, kept across
// closes and opens: a total never goes back, whoever reopens.
class EnergyTotals {
 public:
  static EnergyTotals& process() {
    static EnergyTotals* totals = new EnergyTotals();  // never destroyed: passes may run at exit
    return *totals;
  }

  // The zone's total after a new reading of its counter. A counter below
  // the last one wrapped at `range` (or, without a range, was reset): the
  // total goes on from where it was.
  std::uint64_t add(const std::string& key, std::uint64_t counter, std::uint64_t range) {
    std::lock_guard<std::mutex> guard(lock_);
    auto [at, fresh] = totals_.try_emplace(key, Total{counter, counter});
    Total& total = at->second;
    if (fresh) return total.sum;
    if (counter >= total.last) total.sum += counter - total.last;
    else if (range > total.last) total.sum += range - total.last + counter;
    else total.sum += counter;
    total.last = counter;
    return total.sum;
  }

 private:
  struct Total {
    std::uint64_t last;  // the counter as last read
    std::uint64_t sum;   // µJ since the first read
  };
  std::mutex lock_;
  std::map<std::string, Total> totals_;
};

struct Zone {
  std::string folder;  // sys/class/powercap/intel-rapl:0:1
  std::string label;   // "Package 0 DRAM"
  std::uint64_t range;
};

class RaplDevice : public Device {
 public:
  RaplDevice(const ScanContext& scan, const std::vector<Zone>& zones)
      : Device("RAPL"), slowFiles_(scan.slowFiles), root_(scan.root.folder()) {
    for (const Zone& zone : zones) {
      bool fresh = false;
      Meter meter{zone.folder, zone.range, slowFiles_->slot(zone.folder + "/energy_uj", fresh), {}, {}};
      if (fresh) scan.freshSlots.push_back(meter.energy);
      meter.power = RateReading(add(kPower, zone.label + " Power", "W"), scan.windows, "rapl " + zone.folder, 1e-6);
      meter.total = add(kOther, zone.label + " Energy", "Wh");
      meters_.push_back(std::move(meter));
    }
    // The scan read every counter just now (on the reader threads): those
    // readings start the windows, so the first pass already has a power.
    Values ignored(readingCount());
    const double now = monotonicSeconds();
    for (const Meter& meter : meters_) record(now, scan.texts.text(meter.folder + "/energy_uj"), meter, ignored);
  }

 protected:
  void sample(Values& values) override {
    for (const Meter& meter : meters_) {
      const double before = monotonicSeconds();
      const std::optional<std::string> text = slowFiles_->readInPass(meter.energy);
      record((before + monotonicSeconds()) / 2, text, meter, values);
    }
  }

 private:
  struct Meter {
    std::string folder;
    std::uint64_t range;
    std::shared_ptr<FileSlot> energy;
    RateReading power;
    std::optional<std::size_t> total;
  };
  void record(double time, const std::optional<std::string>& text, const Meter& meter, Values& values) const {
    const std::optional<std::uint64_t> counter = text ? parseUnsigned(firstLine(*text)) : std::nullopt;
    if (!counter) return;
    const std::uint64_t total = EnergyTotals::process().add(root_ + '\n' + meter.folder, *counter, meter.range);
    meter.power.update(time, total, values);
    put(values, meter.total, static_cast<double>(total) / kMicrojoulesPerWh);
  }

  std::shared_ptr<SlowFiles> slowFiles_;
  std::string root_;
  std::vector<Meter> meters_;
};

// "package-0" is "Package 0", "dram" "DRAM", "core" "Core", "psys" "Psys".
std::string zoneWord(const std::string& name) {
  if (name == "dram") return "DRAM";
  std::string word = cleanName(name);
  for (char& c : word) {
    if (c == '-' || c == '_') c = ' ';
  }
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

}  // namespace

void addRapl(const ScanContext& scan, Registry& registry) {
  std::vector<std::string> folders;
  for (const std::string& entry : scan.root.list(kPowercap)) {
    if (entry.rfind("intel-rapl:", 0) == 0) folders.push_back(std::string(kPowercap) + "/" + entry);
  }
  if (folders.empty()) {
    registry.sourceMissing("/" + std::string(kPowercap), "RAPL power");
    return;
  }
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    for (const char* file : {"/name", "/energy_uj", "/max_energy_range_uj"}) files.push_back(folder + file);
  }
  scan.texts.read(files);
  std::vector<Zone> zones;
  std::map<std::string, std::string> labels;  // folder -> label, for subzones to name their package
  std::size_t unreadable = 0;
  for (const std::string& folder : folders) {
    const std::string word = zoneWord(scan.texts.line(folder + "/name").value_or(folder.substr(folder.rfind(':') + 1)));
    // A subzone (intel-rapl:0:1) is named after its package: "Package 0 DRAM".
    const std::size_t last = folder.rfind(':');
    const auto parent = labels.find(folder.substr(0, last));
    const std::string label = parent != labels.end() && folder.find(':') != last ? parent->second + " " + word : word;
    labels[folder] = label;
    if (!scan.texts.text(folder + "/energy_uj")) {
      ++unreadable;
      continue;
    }
    const std::optional<std::string> range = scan.texts.line(folder + "/max_energy_range_uj");
    zones.push_back({folder, label, range ? parseUnsigned(*range).value_or(0) : 0});
  }
  if (unreadable > 0) {
    registry.sourceMissing("/" + std::string(kPowercap),
                           "RAPL energy of " + std::to_string(unreadable) +
                               " zones: energy_uj cannot be read (most kernels let only root read it)");
  }
  if (zones.empty()) return;
  registry.sourceFound("/" + std::string(kPowercap), "RAPL power of " + std::to_string(zones.size()) + " zones");
  registry.add(std::make_unique<RaplDevice>(scan, zones));
}

}  // namespace senscope::linux_monitor
