/*
 * Works out a display name for the processor by going from the most specific source to the least,
 * so a caller gets some name even when every source is silent. processorName takes the model that
 * cpuinfo parsing already found, and only without one reads the device tree and cpuinfo texts.
 * armCoreName does the last lookup: it scans the text for two hexadecimal fields and looks the
 * part up in a fixed table.
 */
#include "cpu_name.h"

#include <map>

#include "clean_names.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// Arm Ltd's own cores (implementer 0x41), by part number.
const std::map<std::uint64_t, const char*>& armParts() {
  static const std::map<std::uint64_t, const char*> parts{
      {0xc05, "Cortex-A5"},   {0xc07, "Cortex-A7"},   {0xc08, "Cortex-A8"},   {0xc09, "Cortex-A9"},
      {0xc0d, "Cortex-A12"},  {0xc0e, "Cortex-A17"},  {0xc0f, "Cortex-A15"},  {0xd01, "Cortex-A32"},
      {0xd03, "Cortex-A53"},  {0xd04, "Cortex-A35"},  {0xd05, "Cortex-A55"},  {0xd06, "Cortex-A65"},
      {0xd07, "Cortex-A57"},  {0xd08, "Cortex-A72"},  {0xd09, "Cortex-A73"},  {0xd0a, "Cortex-A75"},
      {0xd0b, "Cortex-A76"},  {0xd0c, "Neoverse-N1"}, {0xd0d, "Cortex-A77"},  {0xd0e, "Cortex-A76AE"},
      {0xd40, "Neoverse-V1"}, {0xd41, "Cortex-A78"},  {0xd44, "Cortex-X1"},   {0xd46, "Cortex-A510"},
      {0xd47, "Cortex-A710"}, {0xd48, "Cortex-X2"},   {0xd49, "Neoverse-N2"}, {0xd4b, "Cortex-A78C"},
      {0xd4d, "Cortex-A715"}, {0xd4e, "Cortex-X3"},   {0xd4f, "Neoverse-V2"}, {0xd80, "Cortex-A520"},
      {0xd81, "Cortex-A720"}, {0xd82, "Cortex-X4"}};
  return parts;
}

// Takes "0x" plus 1 to 16 digits, as many as 64 bits hold: " 0xd08" gives 0xd08, while "0x" alone
// or a number without the prefix gives nothing.
std::optional<std::uint64_t> hexNumber(std::string_view text) {
  text = trim(text);
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() > 18) return std::nullopt;
  return parseHex(text.substr(2));
}

}  // namespace

std::string armCoreName(std::string_view cpuinfo) {
  std::optional<std::uint64_t> implementer, part;
  // Stops at the first usable value of each field, so where cores differ, the one listed first
  // gives the name.
  while (!cpuinfo.empty() && (!implementer || !part)) {
    const std::size_t end = std::min(cpuinfo.find('\n'), cpuinfo.size());
    const std::string_view line = cpuinfo.substr(0, end);
    cpuinfo.remove_prefix(std::min(end + 1, cpuinfo.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, colon));
    if (key == "CPU implementer" && !implementer) implementer = hexNumber(line.substr(colon + 1));
    if (key == "CPU part" && !part) part = hexNumber(line.substr(colon + 1));
  }
  // A part number means something only together with its implementer. A missing implementer
  // compares unequal too, so it also ends here.
  if (implementer != std::optional<std::uint64_t>(0x41) || !part) return "";
  const auto known = armParts().find(*part);
  return known == armParts().end() ? "" : std::string("ARM ") + known->second;
}

std::string processorName(const ScanContext& scan, const CpuInfo& info) {
  if (!info.model.empty()) return info.model;
  scan.texts.read({"proc/device-tree/model", "proc/cpuinfo"});
  const std::string board = cleanName(scan.texts.text("proc/device-tree/model").value_or(""));
  if (!board.empty()) return board;
  const std::string core = armCoreName(scan.texts.text("proc/cpuinfo").value_or(""));
  return core.empty() ? "CPU" : core;
}

}  // namespace senscope::linux_monitor
