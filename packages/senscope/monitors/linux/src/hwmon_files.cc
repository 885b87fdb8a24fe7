#include "hwmon_files.h"

#include <iterator>

#include "text_parsing.h"

namespace senscope::linux_monitor {

std::optional<ChannelFile> parseChannelFile(const std::string& file) {
  const std::size_t underscore = file.find('_');
  if (underscore == std::string::npos) return std::nullopt;
  for (std::size_t t = 0; t < std::size(kChannelTypes); ++t) {
    if (std::optional<int> number = numberAfter(std::string_view(file).substr(0, underscore), kChannelTypes[t].prefix)) {
      return ChannelFile{t, *number, file.substr(underscore + 1)};
    }
  }
  return std::nullopt;
}

ChipFiles chipFiles(const RootFolder& root, const std::string& chip) {
  const auto hasChannels = [](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (parseChannelFile(name)) return true;
    }
    return false;
  };
  ChipFiles found{chip, root.list(chip)};
  if (!hasChannels(found.files)) found = {chip + "/device", root.list(chip + "/device")};
  return found;
}

}  // namespace senscope::linux_monitor
