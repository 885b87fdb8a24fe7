// AMD and Intel GPUs from their DRM cards in sysfs (/sys/class/drm/cardN and
// the PCI device behind it), with the readings of the hwmon chip that
// belongs to each card on the card's own device. NVIDIA's cards are read
// through the management library instead; virtual display adapters (virtio,
// VMware, QEMU's standard VGA) are no GPUs to show.
#include <map>

#include "clean_names.h"
#include "clock.h"
#include "file_readings.h"
#include "gpu_sources.h"
#include "pci_names.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

constexpr unsigned kAmd = 0x1002;
constexpr unsigned kIntel = 0x8086;
constexpr double kBytesPerGiB = 1073741824.0;
constexpr const char* kDrm = "sys/class/drm";

// Takes "card0" and "card12"; the bare word "card" is refused by its length, and "renderD128" by
// the prefix.
bool isCardEntry(const std::string& entry) {
  if (entry.rfind("card", 0) != 0 || entry.size() == 4) return false;
  for (std::size_t i = 4; i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9') return false;  // card0-DP-1 is a connector
  }
  return true;
}

std::optional<unsigned> hexId(const std::optional<std::string>& text) {
  return text ? parsePciId(*text) : std::nullopt;
}

// The value of KEY=value in a uevent file.
std::string ueventValue(const std::optional<std::string>& uevent, const std::string& key) {
  if (!uevent) return "";
  std::string_view text = *uevent;
  // Goes line by line and matches the key with its "=", at the start of a line only, so a longer
  // key that begins alike is not taken for it. The last line needs no newline: substr then runs to
  // the end and the text is emptied.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.rfind(key + "=", 0) == 0) return cleanName(std::string(line.substr(key.size() + 1)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return "";
}

// The current level of a pp_dpm_* table ("1: 2100Mhz *"), in MHz.
std::optional<double> currentDpmLevel(std::string_view text) {
  // Looks for the starred line, as the star marks the level in use. "0: 500Mhz" is passed over,
  // and "1: 2100Mhz *" gives 2100: the level number goes with the colon, and the digits end before
  // the unit.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find('*') == std::string_view::npos) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    line.remove_prefix(colon + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    return parseNumber(line.substr(0, digits));
  }
  return std::nullopt;
}

// The path under the root with every link along it followed (as the
// kernel would), "" where it cannot be had: a card's files are then read by
// their own path, without two links to follow at every read.
std::string resolvedPath(const RootFolder& root, const std::string& relative) {
  // The steps already settled are in done; pending is a stack of those still to take, pushed in
  // reverse so that its back is the next one. A link's target goes on top of what remains. With
  // done at sys/class/drm, a link to ../../devices/x takes off drm and class, and the path goes on
  // as sys/devices/x.
  std::vector<std::string> done;
  std::vector<std::string> pending;
  auto push = [&pending](const std::string& path) {
    const std::vector<std::string> parts = pathEntries(path);
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(relative);
  for (int links = 0; !pending.empty();) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // At the top, ".." stays where it is, so a path cannot climb out of the root folder.
      if (!done.empty()) done.pop_back();
      continue;
    }
    std::string path;
    for (const std::string& step : done) path += step + '/';
    const std::optional<std::string> link = root.linkText(path + part);
    // An entry with no link text counts as an ordinary step, so a path that comes back is no proof
    // that its file exists.
    if (!link) {
      done.push_back(part);
      continue;
    }
    // The limit ends links that lead to each other in a circle: the 41st link gives "".
    if (++links > 40 || link->empty()) return "";
    // An absolute target starts again at the root folder this scan reads, not at the machine's own
    // root.
    if ((*link)[0] == '/') done.clear();
    push(*link);
  }
  std::string path;
  for (const std::string& step : done) path += (path.empty() ? "" : "/") + step;
  return path;
}

// What one scan learned of a card. Both paths begin as the class paths shown here and are replaced
// by their resolved forms where those can be had; hwmon is built on the result. The file sets let
// the planning ask which files exist without opening them.
struct Card {
  std::string card;    // sys/class/drm/card0
  std::string device;  // sys/class/drm/card0/device
  std::string hwmon;   // its hwmon chip's folder, empty when it has none
  PciId id;
  std::string slot;    // 0000:03:00.0
  std::set<std::string> files;       // of device
  std::set<std::string> hwmonFiles;  // of hwmon
};

// Power from a cumulative energy counter in µJ: the change since the last
// refresh over the time between them.
FileReading energyPower(std::string file) {
  // Held by a shared pointer, so that copies of the function go on from the same last sample: a
  // pair of seconds and µJ.
  auto last = std::make_shared<std::optional<std::pair<double, double>>>();
  return {kPower, "GPU Power", "W", {std::move(file)}, [last](const FileTexts& texts) -> std::optional<double> {
            const std::optional<double> energy = numberIn(texts[0]);
            // The last sample stays when a read fails, so the next power is the average over the
            // longer gap.
            if (!energy) return std::nullopt;
            const double now = monotonicSeconds();
            std::optional<double> power;
            // The first sample has nothing to compare with, and a counter that went down has
            // restarted: both give no value but become the new starting point. A rise of
            // 30,000,000 µJ in 2 s is 15 W.
            if (*last && now > (*last)->first && *energy >= (*last)->second) {
              power = (*energy - (*last)->second) / 1e6 / (now - (*last)->first);
            }
            *last = std::make_pair(now, *energy);
            return power;
          }};
}

// The readings of the card's hwmon chip: temperatures, fan, voltages, power
// and (amdgpu) clocks.
void planHwmon(const ScanContext& scan, const Card& card, std::vector<FileReading>& readings, bool& clocks) {
  if (card.hwmon.empty()) return;
  const auto has = [&](const std::string& file) { return card.hwmonFiles.count(file) > 0; };
  const std::string at = card.hwmon + "/";
  for (int n = 1; n <= 8; ++n) {
    const std::string stem = "temp" + std::to_string(n);
    if (!has(stem + "_input")) continue;
    const std::string given = cleanName(scan.texts.line(at + stem + "_label").value_or(""));
    std::string label = given == "edge" ? "Edge" : given == "junction" ? "Junction" : given == "mem" ? "Memory" : given;
    // "edge" becomes "Edge Temperature", and a label not known here keeps its own words. Without a
    // label, sensor 1 is "GPU Temperature" and sensor 2 "Temperature 2". The files count
    // thousandths of a degree, so 45000 shows as 45.
    label = label.empty() ? (n == 1 ? "GPU Temperature" : "Temperature " + std::to_string(n)) : label + " Temperature";
    readings.push_back(numberReading(kTemperature, label, "°C", at + stem + "_input", 1000));
  }
  if (has("fan1_input")) readings.push_back(numberReading(kFan, "Fan", "RPM", at + "fan1_input", 1));
  if (has("pwm1")) {
    std::vector<std::string> files{at + "pwm1"};
    if (has("pwm1_max")) files.push_back(at + "pwm1_max");
    readings.push_back({kLoad, "Fan Level", "%", files, [](const FileTexts& texts) -> std::optional<double> {
                          const std::optional<double> pwm = numberIn(texts[0]);
                          // Without a pwm1_max file the scale is 0 to 255, so 51 is 20 %. Where
                          // the file was listed but gives no number, top is 0 and the reading has
                          // no value rather than one on a guessed scale.
                          const double top = texts.size() > 1 ? numberIn(texts[1]).value_or(0) : 255;
                          if (!pwm || top <= 0) return std::nullopt;
                          return std::clamp(*pwm / top * 100, 0.0, 100.0);
                        }});
  }
  for (int n = 0; n <= 1; ++n) {
    const std::string stem = "in" + std::to_string(n);
    if (!has(stem + "_input")) continue;
    const std::string given = cleanName(scan.texts.line(at + stem + "_label").value_or(""));
    const std::string label = given.empty() ? (n == 0 ? "GPU Voltage" : "Voltage " + std::to_string(n)) : given + " Voltage";
    readings.push_back(numberReading(kVoltage, label, "V", at + stem + "_input", 1000));
  }
  // Newer kernels give many cards only power1_input, older ones only
  // power1_average: whichever the card has.
  if (has("power1_average")) {
    readings.push_back(numberReading(kPower, "GPU Power", "W", at + "power1_average", 1e6));
  } else if (has("power1_input")) {
    readings.push_back(numberReading(kPower, "GPU Power", "W", at + "power1_input", 1e6));
  } else if (has("energy1_input")) {
    readings.push_back(energyPower(at + "energy1_input"));
  }
  // Tells planCard that the graphics clock is taken, so it does not add a second one from the
  // pp_dpm tables.
  if (has("freq1_input")) {
    readings.push_back(numberReading(kClock, "Graphics Clock", "MHz", at + "freq1_input", 1e6));
    clocks = true;
  }
  if (has("freq2_input")) readings.push_back(numberReading(kClock, "Memory Clock", "MHz", at + "freq2_input", 1e6));
}

// Decides from the files the scan listed which readings the card gets; nothing is added later, so
// a card that lacks a file has no such reading at all, rather than an empty one.
std::vector<FileReading> planCard(const ScanContext& scan, const Card& card) {
  std::vector<FileReading> readings;
  const auto has = [&](const std::string& file) { return card.files.count(file) > 0; };
  const std::string at = card.device + "/";
  if (has("gpu_busy_percent")) readings.push_back(numberReading(kLoad, "GPU Load", "%", at + "gpu_busy_percent", 1));
  if (has("mem_busy_percent")) {
    readings.push_back(numberReading(kLoad, "Memory Controller Load", "%", at + "mem_busy_percent", 1));
  }
  bool hwmonClock = false;
  planHwmon(scan, card, readings, hwmonClock);
  // The pp_dpm tables stand in only when the hwmon chip gave no graphics clock, and the memory
  // table is used only along with the graphics one.
  if (!hwmonClock && has("pp_dpm_sclk")) {
    const CombineFiles dpmLevel = [](const FileTexts& texts) {
      return texts[0] ? currentDpmLevel(*texts[0]) : std::nullopt;
    };
    readings.push_back({kClock, "Graphics Clock", "MHz", {at + "pp_dpm_sclk"}, dpmLevel});
    if (has("pp_dpm_mclk")) readings.push_back({kClock, "Memory Clock", "MHz", {at + "pp_dpm_mclk"}, dpmLevel});
  }
  // Intel's actual clock: i915's file on the card, or xe's first tile and GT.
  for (const std::string& file : {card.card + "/gt_act_freq_mhz", card.card + "/gt/gt0/rps_act_freq_mhz",
                                  card.device + "/tile0/gt0/freq0/act_freq"}) {
    // These files lie outside the listed device folder or deeper in it, so each is looked for by
    // path. The first one found wins, and the break keeps a card from getting two graphics clocks.
    if (card.id.vendor == kIntel && scan.root.exists(file)) {
      readings.push_back(numberReading(kClock, "Graphics Clock", "MHz", file, 1));
      break;
    }
  }
  // Gives "Used Memory" from mem_info_vram_used, and likewise for totals and GTT; 8589934592 bytes
  // show as 8 GiB.
  for (const auto& [file, label] : {std::pair<const char*, const char*>{"vram", "Memory"}, {"gtt", "GTT Memory"}}) {
    const std::string stem = std::string("mem_info_") + file;
    if (has(stem + "_used")) readings.push_back(numberReading(kOther, std::string("Used ") + label, "GiB", at + stem + "_used", kBytesPerGiB));
    if (has(stem + "_total")) readings.push_back(numberReading(kOther, std::string("Total ") + label, "GiB", at + stem + "_total", kBytesPerGiB));
  }
  return readings;
}

// A card's device: while the card sleeps (runtime-suspended), none of its
// files is read, as reading them would wake it; its readings then have no
// value.
class DrmGpuDevice : public FileReadingsDevice {
 public:
  // The status file gets its slot here, at scan time; a slot reported as fresh is also handed to
  // the scan's list.
  DrmGpuDevice(std::string name, const ScanContext& scan, std::vector<FileReading> readings, const std::string& device)
      : FileReadingsDevice(std::move(name), scan, std::move(readings)), slowFiles_(scan.slowFiles) {
    bool fresh = false;
    runtimeStatus_ = slowFiles_->slot(device + "/power/runtime_status", fresh);
    if (fresh) scan.freshSlots.push_back(runtimeStatus_);
  }

 protected:
  void sample(Values& values) override {
    // The status must be read before the base class touches any file of the card. Returning early
    // leaves the values empty, as they came in. A status that cannot be read does not count as
    // asleep, so the card is then read as usual.
    const std::optional<std::string> status = slowFiles_->readInPass(runtimeStatus_);
    if (status && firstLine(*status) == "suspended") return;
    FileReadingsDevice::sample(values);
  }

 private:
  std::shared_ptr<SlowFiles> slowFiles_;
  std::shared_ptr<FileSlot> runtimeStatus_;
};

// Any vendor but AMD is called Intel here, which holds because addDrmGpus lets only those two
// through. Without a database entry the name carries the device number: 0x73bf on an AMD card
// gives "AMD GPU 73bf".
std::string cardName(const std::optional<std::string>& database, const Card& card) {
  const char* vendor = card.id.vendor == kAmd ? "AMD" : "Intel";
  if (database) {
    if (std::optional<std::string> name = pciDeviceName(*database, card.id)) {
      // "AMD Radeon RX 6900 XT", and no "Intel Intel ..." where the entry names its maker.
      return name->rfind(vendor, 0) == 0 ? *name : std::string(vendor) + " " + *name;
    }
  }
  char id[8];
  std::snprintf(id, sizeof id, "%04x", card.id.device);
  return std::string(vendor) + " GPU " + id;
}

// The first file that can be read is used alone; the two are not merged.
std::optional<std::string> pciDatabase(const RootFolder& root) {
  for (const char* file : {"usr/share/hwdata/pci.ids", "usr/share/misc/pci.ids"}) {
    if (std::optional<std::string> text = root.read(file)) return text;
  }
  return std::nullopt;
}

}  // namespace

// Works in stages that depend on each other: list the cards, read their identity files in one
// batch, keep the AMD and Intel ones with their file lists, read the hwmon labels in a second
// batch, name all cards, then register a device for each. Names wait until every card is known,
// since only then do duplicates show.
void addDrmGpus(const ScanContext& scan, Registry& registry) {
  std::vector<std::string> folders;
  for (const std::string& entry : scan.root.list(kDrm)) {
    if (isCardEntry(entry)) folders.push_back(std::string(kDrm) + "/" + entry);
  }
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    for (const char* file : {"vendor", "device", "subsystem_vendor", "subsystem_device", "uevent"}) {
      files.push_back(folder + "/device/" + file);
    }
  }
  scan.texts.read(files);
  std::vector<Card> cards;
  std::size_t others = 0;
  for (const std::string& folder : folders) {
    Card card;
    card.card = folder;
    card.device = folder + "/device";
    const std::optional<unsigned> vendor = hexId(scan.texts.line(card.device + "/vendor"));
    if (!vendor || (*vendor != kAmd && *vendor != kIntel)) {
      ++others;  // NVIDIA's (read through its library), virtual adapters, unknown
      continue;
    }
    // A missing number becomes 0 instead of dropping the card; only the vendor is required.
    card.id = {*vendor, hexId(scan.texts.line(card.device + "/device")).value_or(0),
               hexId(scan.texts.line(card.device + "/subsystem_vendor")).value_or(0),
               hexId(scan.texts.line(card.device + "/subsystem_device")).value_or(0)};
    card.slot = ueventValue(scan.texts.text(card.device + "/uevent"), "PCI_SLOT_NAME");
    // Must come after the lookups above: the texts were read under the class paths, and the
    // resolved ones would not match them. A path that cannot be resolved stays as it is and still
    // works through its links.
    for (std::string* path : {&card.card, &card.device}) {
      if (std::string resolved = resolvedPath(scan.root, *path); !resolved.empty()) *path = std::move(resolved);
    }
    for (const std::string& file : scan.root.list(card.device)) card.files.insert(file);
    // Only the first hwmonN folder listed is used.
    for (const std::string& chip : scan.root.list(card.device + "/hwmon")) {
      if (chip.rfind("hwmon", 0) != 0) continue;
      card.hwmon = card.device + "/hwmon/" + chip;
      for (const std::string& file : scan.root.list(card.hwmon)) card.hwmonFiles.insert(file);
      break;
    }
    cards.push_back(std::move(card));
  }
  if (cards.empty()) {
    registry.sourceMissing("/" + std::string(kDrm), "AMD or Intel GPUs");
    return;
  }
  std::vector<std::string> labelFiles;
  for (const Card& card : cards) {
    if (card.hwmon.empty()) continue;
    for (const char* file : {"/temp1_label", "/temp2_label", "/temp3_label", "/in0_label", "/in1_label"}) {
      labelFiles.push_back(card.hwmon + file);
    }
  }
  // Has to be done before planCard, which looks these labels up while it names the readings.
  scan.texts.read(labelFiles);
  const std::optional<std::string> database = pciDatabase(scan.root);
  std::vector<std::string> names;
  std::map<std::string, int> named;
  // Counts how many cards share each name; emplace_back returns the stored name, which serves as
  // the key.
  for (const Card& card : cards) ++named[names.emplace_back(cardName(database, card))];
  // Two cards of one model are told apart by their PCI addresses.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // Two cards of one name become, say, "... 0000:03:00.0" and "... 0000:0b:00.0". The counts are
    // not changed here, so the second card still sees 2. A card without an address keeps the
    // shared name.
    if (named[names[i]] > 1 && !cards[i].slot.empty()) names[i] += " " + cards[i].slot;
  }
  for (std::size_t i = 0; i < cards.size(); ++i) {
    registry.add(std::make_unique<DrmGpuDevice>(names[i], scan, planCard(scan, cards[i]), cards[i].device));
  }
  std::string found = std::to_string(cards.size()) + " AMD or Intel GPUs";
  if (others > 0) found += "; " + std::to_string(others) + " other display devices not read here";
  registry.sourceFound("/" + std::string(kDrm), found);
}

// Gives a text such as "card0/card1/" that changes when a card comes or goes, without opening any
// file of a card. No entry name can hold a slash, so different lists cannot run together into the
// same text.
std::string drmGpusCensus(const RootFolder& root) {
  std::string census;
  for (const std::string& entry : root.list(kDrm)) {
    if (isCardEntry(entry)) census += entry + '/';
  }
  return census;
}

// Both tests are needed: the vendor alone would also match other hardware from the same makers,
// such as an Intel network adapter, so the chip's device must have a DRM card too.
bool isGpuHwmonChip(const RootFolder& root, const std::string& chipFolder) {
  const std::optional<unsigned> vendor = hexId(root.readLine(chipFolder + "/device/vendor"));
  if (!vendor || (*vendor != kAmd && *vendor != kIntel)) return false;
  for (const std::string& entry : root.list(chipFolder + "/device/drm")) {
    if (isCardEntry(entry)) return true;
  }
  return false;
}

}  // namespace senscope::linux_monitor
