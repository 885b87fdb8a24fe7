#pragma once
// The channel files of a hwmon chip (temp1_input, in0_label, fan2_alarm,
// ...): where they live and what their names say. Shared by the scan, which
// plans a chip's readings from them, and by the census, which notices a
// channel that comes or goes on a chip that stays.
#include <optional>
#include <string>
#include <vector>

#include "reading_kinds.h"
#include "root_folder.h"

namespace senscope::linux_monitor {

struct ChannelType {
  const char* prefix;    // file prefix: in0_input, temp1_input, ...
  Kind kind;
  const char* unit;
  double divisor;        // from the file's unit to the reading's
  const char* quantity;  // the word a label ends with
};

// hwmon writes millivolts, millidegrees, RPM, milliamps and microwatts.
inline constexpr ChannelType kChannelTypes[] = {
    {"in", kVoltage, "V", 1e3, "Voltage"},
    {"temp", kTemperature, "°C", 1e3, "Temperature"},
    {"fan", kFan, "RPM", 1.0, "Fan"},
    {"curr", kCurrent, "A", 1e3, "Current"},
    {"power", kPower, "W", 1e6, "Power"},
};

struct ChannelFile {
  std::size_t type;    // index in kChannelTypes
  int number;          // the channel's number: 1 for temp1_input
  std::string suffix;  // what follows the underscore: "input", "max_alarm"
};

// What a file name says of its channel; nothing for other files.
std::optional<ChannelFile> parseChannelFile(const std::string& file);

struct ChipFiles {
  std::string folder;              // the chip's folder, or its device/ one
  std::vector<std::string> files;  // that folder's entries
};

// The chip's own folder where it holds any channel file (an input, an
// average, a flag or a limit), else its device/ folder, where older drivers
// keep their files.
ChipFiles chipFiles(const RootFolder& root, const std::string& chip);

}  // namespace senscope::linux_monitor
