// hwmon chips under /sys/class/hwmon: temperatures, voltages, fans, currents
// and power, with their alarm and fault flags.
#include <map>
#include <memory>
#include <set>

#include "clean_names.h"
#include "file_readings.h"
#include "gpu_sources.h"
#include "hwmon_files.h"
#include "monitor_common/utf8_text.h"
#include "sources.h"
#include "status_pass_rules.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// A fan whose label names the CPU, a pump, the system or the chassis is
// shown by the status pass as "Fan <label>": drop a trailing "fan" word
// (" Fan", "_fan", "-FAN", ...) so the word is not doubled. Other labels end
// with the word "Fan" (`cpu_fan` becomes `cpu Fan`, `Rear` `Rear Fan`), so
// that every fan label ends with its quantity.
std::string fanLabel(std::string label) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (label.size() > 3) {
    const std::size_t at = label.size() - 3;
    const char before = label[at - 1];
    if ((before == ' ' || before == '_' || before == '-') && lower(label[at]) == 'f' && lower(label[at + 1]) == 'a' &&
        lower(label[at + 2]) == 'n') {
      label.resize(at - 1);
    }
  }
  if (status_rules::fanGetsPrefix(label)) return label;
  return label + " Fan";
}

// A label file's text is cut to this, so that the quantity word and a flag's
// words after it ("Temperature Crit Alarm") still fit the record's label.
constexpr std::size_t kGivenLabelBytes = 80;

std::string channelLabel(const ChannelType& type, int number, const std::optional<std::string>& file) {
  const std::string given(file ? monitor_common::clipUtf8(cleanName(*file), kGivenLabelBytes) : "");
  if (given.empty()) return std::string(type.quantity) + " " + std::to_string(number);
  if (type.kind == kFan) return fanLabel(given);
  return given + " " + type.quantity;
}

// "max_alarm" gives "Max Alarm", "fault" gives "Fault".
std::string flagWords(std::string_view suffix) {
  std::string words;
  bool startOfWord = true;
  for (char c : suffix) {
    if (c == '_') {
      words += ' ';
      startOfWord = true;
      continue;
    }
    words += startOfWord && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    startOfWord = false;
  }
  return words;
}

bool isFlagSuffix(const std::string& suffix) { return suffix == "fault" || endsWith(suffix, "alarm"); }

// The limits a chip may give beside a value, as readings of the value's
// kind and unit: "SYSTIN Temperature Crit", "Vcore Voltage Min".
constexpr const char* kLimitSuffixes[] = {"lcrit", "min", "max", "crit", "emergency", "cap",
                                          "lcrit_hyst", "min_hyst", "max_hyst", "crit_hyst", "emergency_hyst"};

bool isLimitSuffix(const std::string& suffix) {
  for (const char* limit : kLimitSuffixes) {
    if (suffix == limit) return true;
  }
  return false;
}

// A chip and its channels: (type index, number) -> the suffixes of its files.
struct ChipChannels {
  std::string chip;    // sys/class/hwmon/hwmonN
  std::string folder;  // where its channel files are: the chip's, or its device/
  std::map<std::pair<std::size_t, int>, std::set<std::string>> channels;

  std::string stem(const std::pair<std::size_t, int>& channel) const {
    return folder + "/" + kChannelTypes[channel.first].prefix + std::to_string(channel.second);
  }
};

// The file a channel's value comes from: its _input, else its _average;
// nothing for a channel with flags or limits only.
const char* valueSuffix(const std::set<std::string>& suffixes) {
  if (suffixes.count("input")) return "input";
  if (suffixes.count("average")) return "average";
  return nullptr;
}

// A channel with a value, a flag or a limit is shown; one with only a label
// (or files this library does not know) is not.
bool isShown(const std::set<std::string>& suffixes) {
  if (valueSuffix(suffixes)) return true;
  for (const std::string& suffix : suffixes) {
    if (isFlagSuffix(suffix) || isLimitSuffix(suffix)) return true;
  }
  return false;
}

ChipChannels findChannels(const RootFolder& root, const std::string& chip) {
  ChipFiles files = chipFiles(root, chip);
  ChipChannels found{chip, std::move(files.folder), {}};
  for (const std::string& file : files.files) {
    if (std::optional<ChannelFile> channel = parseChannelFile(file)) {
      found.channels[{channel->type, channel->number}].insert(std::move(channel->suffix));
    }
  }
  return found;
}

// The files a chip's names come from: its name (in the device folder too,
// for older drivers), the model of the device behind it, the labels of its
// channels.
void nameFiles(const ChipChannels& chip, std::vector<std::string>& files) {
  files.push_back(chip.chip + "/name");
  if (chip.folder != chip.chip) files.push_back(chip.folder + "/name");
  files.push_back(chip.chip + "/device/model");
  for (const auto& [channel, suffixes] : chip.channels) {
    if (suffixes.count("label") && isShown(suffixes)) files.push_back(chip.stem(channel) + "_label");
  }
}

// The chip's name, and the model of the device behind it where sysfs has
// one; the chip's folder name where neither gives text.
std::string chipName(const ScanTexts& texts, const ChipChannels& chip) {
  std::string name = cleanName(texts.line(chip.chip + "/name").value_or(""));
  if (name.empty()) name = cleanName(texts.line(chip.folder + "/name").value_or(""));
  const std::string model = cleanName(texts.line(chip.chip + "/device/model").value_or(""));
  if (!model.empty()) name = name.empty() ? model : name + " " + model;
  return name.empty() ? chip.chip.substr(chip.chip.rfind('/') + 1) : name;
}

// A label no value reading of the chip has under its document key yet: the
// second of two fans labelled "FANA" is "FANA Fan 2", and its flags and
// limits follow it ("FANA Fan 2 Alarm"), as the device would number it.
std::string uniqueLabel(Kind kind, const std::string& label, std::set<std::string>& keys) {
  std::string unique = label;
  for (int n = 2; !keys.insert(status_rules::documentKey(kind, unique)).second; ++n) {
    unique = label + " " + std::to_string(n);
  }
  return unique;
}

FileReadingsPlan planChip(const ScanContext& scan, const ChipChannels& chip) {
  FileReadingsPlan device(chipName(scan.texts, chip), scan);
  std::set<std::string> keys;
  for (const auto& [channel, suffixes] : chip.channels) {
    if (!isShown(suffixes)) continue;
    const ChannelType& type = kChannelTypes[channel.first];
    const std::string stem = chip.stem(channel);
    const std::string label =
        uniqueLabel(type.kind, channelLabel(type, channel.second, scan.texts.line(stem + "_label")), keys);
    if (const char* value = valueSuffix(suffixes)) {
      device.addNumber(type.kind, label, type.unit, stem + "_" + value, type.divisor);
    }
    for (const char* limit : kLimitSuffixes) {
      if (!suffixes.count(limit)) continue;
      const std::string limitLabel = label + " " + flagWords(limit);
      keys.insert(status_rules::documentKey(type.kind, limitLabel));
      device.addNumber(type.kind, limitLabel, type.unit, stem + "_" + limit, type.divisor);
    }
    // Flags are named as the table shows their reading: "Fan CPU Alarm".
    const std::string flagBase = status_rules::documentKey(type.kind, label);
    for (const std::string& suffix : suffixes) {
      if (isFlagSuffix(suffix)) device.addFlag(flagBase + " " + flagWords(suffix), stem + "_" + suffix);
    }
  }
  return device;
}

// What tells apart chips of one name (two sockets' k10temp): the device
// behind each, from the chip's device link: its PCI address
// ("0000:00:18.3"), or for coretemp, whose platform devices are numbered by
// package ("coretemp.1"), the socket ("Socket 1"); other platform names as
// they are.
std::string deviceAddress(const RootFolder& root, const std::string& chip) {
  const std::string link = root.linkText(chip + "/device").value_or("");
  const std::string address = cleanName(link.substr(link.rfind('/') + 1));
  if (address == "." || address == "..") return "";
  if (const std::optional<int> socket = numberAfter(address, "coretemp.")) return "Socket " + std::to_string(*socket);
  return address;
}

void nameTwinsByAddress(const RootFolder& root, const std::vector<ChipChannels>& chips,
                        std::vector<FileReadingsPlan>& plans) {
  std::map<std::string, int> named;
  for (const FileReadingsPlan& plan : plans) ++named[plan.name()];
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (named[plans[i].name()] < 2) continue;
    const std::string address = deviceAddress(root, chips[i].chip);
    if (!address.empty()) plans[i].rename(plans[i].name() + " " + address);
  }
}

}  // namespace

void addHwmonChips(const ScanContext& scan, Registry& registry) {
  const std::string classFolder = "sys/class/hwmon";
  std::vector<ChipChannels> chips;
  std::vector<std::string> files;
  for (const std::string& chip : scan.root.list(classFolder)) {
    if (isGpuHwmonChip(scan.root, classFolder + "/" + chip)) continue;  // on its GPU's device
    chips.push_back(findChannels(scan.root, classFolder + "/" + chip));
    nameFiles(chips.back(), files);
  }
  scan.texts.read(files);
  std::vector<FileReadingsPlan> plans;
  for (const ChipChannels& chip : chips) plans.push_back(planChip(scan, chip));
  nameTwinsByAddress(scan.root, chips, plans);
  std::vector<std::string> names;
  for (FileReadingsPlan& device : plans) {
    if (device.size() > 0) names.push_back(device.addTo(registry));
  }
  if (names.empty()) {
    registry.sourceMissing("/" + classFolder, "hwmon chips");
    return;
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  registry.sourceFound("/" + classFolder, std::to_string(names.size()) + " hwmon chips (" + list + ")");
}

}  // namespace senscope::linux_monitor
