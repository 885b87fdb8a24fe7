// hwmon chips under /sys/class/hwmon: temperatures, voltages, fans, currents
// and power, with their alarm and fault flags.
#include <map>
#include <memory>
#include <set>

#include "clean_names.h"
#include "file_readings.h"
#include "sources.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

struct ChannelType {
  const char* prefix;   // file prefix: in0_input, temp1_input, ...
  Kind kind;
  const char* unit;
  double divisor;       // from the file's unit to the reading's
  const char* quantity; // the word a label ends with
};

// hwmon writes millivolts, millidegrees, RPM, milliamps and microwatts.
constexpr ChannelType kChannelTypes[] = {
    {"in", kVoltage, "V", 1e3, "Voltage"},
    {"temp", kTemperature, "°C", 1e3, "Temperature"},
    {"fan", kFan, "RPM", 1.0, "Fan"},
    {"curr", kCurrent, "A", 1e3, "Current"},
    {"power", kPower, "W", 1e6, "Power"},
};

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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
  if (fanGetsPrefix(label)) return label;
  return label + " Fan";
}

std::string channelLabel(const ChannelType& type, int number, const std::optional<std::string>& file) {
  const std::string given = file ? cleanName(*file) : "";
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

// The chip's name, and the model of the device behind it where sysfs has one.
std::string chipName(const RootFolder& root, const std::string& chip) {
  std::string name = cleanName(root.readLine(chip + "/name").value_or(""));
  const std::string model = cleanName(root.readLine(chip + "/device/model").value_or(""));
  if (!model.empty()) name = name.empty() ? model : name + " " + model;
  return name.empty() ? chip.substr(chip.rfind('/') + 1) : name;
}

FileReadingsPlan planChip(const ScanContext& scan, const std::string& chip) {
  const RootFolder& root = scan.root;
  // Older drivers keep their files in the device folder rather than the chip's.
  std::string folder = chip;
  std::vector<std::string> files = root.list(folder);
  const auto hasInputs = [](const std::vector<std::string>& names) {
    for (const std::string& name : names) if (endsWith(name, "_input")) return true;
    return false;
  };
  if (!hasInputs(files)) {
    folder = chip + "/device";
    files = root.list(folder);
  }

  // channel (type index, number) -> the suffixes of its files
  std::map<std::pair<std::size_t, int>, std::set<std::string>> channels;
  for (const std::string& file : files) {
    const std::size_t underscore = file.find('_');
    if (underscore == std::string::npos) continue;
    for (std::size_t t = 0; t < std::size(kChannelTypes); ++t) {
      if (std::optional<int> number = numberAfter(std::string_view(file).substr(0, underscore),
                                                  kChannelTypes[t].prefix)) {
        channels[{t, *number}].insert(file.substr(underscore + 1));
      }
    }
  }

  FileReadingsPlan device(chipName(root, chip), scan);
  for (const auto& [channel, suffixes] : channels) {
    const ChannelType& type = kChannelTypes[channel.first];
    const std::string stem = folder + "/" + type.prefix + std::to_string(channel.second);
    const char* valueSuffix = suffixes.count("input") ? "input"
                              : type.kind == kPower && suffixes.count("average") ? "average"
                                                                                 : nullptr;
    if (!valueSuffix) continue;
    const std::string label = channelLabel(type, channel.second,
                                           suffixes.count("label") ? root.readLine(stem + "_label")
                                                                   : std::nullopt);
    device.addNumber(type.kind, label, type.unit, stem + "_" + valueSuffix, type.divisor);
    // Flags are named as the table shows their reading: "Fan CPU Alarm".
    const std::string flagBase = type.kind == kFan && fanGetsPrefix(label) ? "Fan " + label : label;
    for (const std::string& suffix : suffixes) {
      if (isFlagSuffix(suffix)) device.addFlag(flagBase + " " + flagWords(suffix), stem + "_" + suffix);
    }
  }
  return device;
}

}  // namespace

void addHwmonChips(const ScanContext& scan, Registry& registry) {
  const std::string classFolder = "sys/class/hwmon";
  std::vector<std::string> names;
  for (const std::string& chip : scan.root.list(classFolder)) {
    FileReadingsPlan device = planChip(scan, classFolder + "/" + chip);
    if (device.size() == 0) continue;
    names.push_back(device.addTo(registry));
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
