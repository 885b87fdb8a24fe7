/*
 * Chooses a shown name for each disk in two steps: all the files needed are read in one batch,
 * then each disk is dropped, renamed or kept under its kernel name.
 */
#include "disk_names.h"

#include "clean_names.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

std::map<std::string, std::string> diskNames(const ScanContext& scan, const std::vector<std::string>& disks) {
  std::vector<std::string> files;
  for (const std::string& disk : disks) {
    files.push_back("sys/block/" + disk + "/size");
    files.push_back("sys/block/" + disk + "/dm/name");
  }
  scan.texts.read(files);
  std::map<std::string, std::string> names;
  for (const std::string& disk : disks) {
    // A size of 0 sectors: no medium (or no connection) behind the device.
    const std::optional<std::string> size = scan.texts.line("sys/block/" + disk + "/size");
    // Only a size that reads as 0 drops the disk; a missing or unreadable one keeps it.
    if (size && parseUnsigned(*size) == std::optional<std::uint64_t>(0)) continue;
    const std::string mapped = cleanName(scan.texts.line("sys/block/" + disk + "/dm/name").value_or(""));
    names[disk] = mapped.empty() || !isPlainEntryName(mapped) ? disk : mapped;
  }
  return names;
}

}  // namespace senscope::linux_monitor
