#include "pci_names.h"

#include <cstdint>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// A four-digit hex id at the start of text, followed by blanks.
std::optional<unsigned> leadingId(std::string_view text) {
  if (text.size() < 5 || (text[4] != ' ' && text[4] != '\t')) return std::nullopt;
  const std::optional<unsigned> id = parsePciId(text.substr(0, 4));
  return id && text.substr(0, 2) != "0x" ? id : std::nullopt;
}

}  // namespace

std::optional<unsigned> parsePciId(std::string_view digits) {
  if (digits.rfind("0x", 0) == 0) digits.remove_prefix(2);
  if (digits.size() > 4) return std::nullopt;
  const std::optional<std::uint64_t> id = parseHex(digits);
  return id ? std::optional<unsigned>(static_cast<unsigned>(*id)) : std::nullopt;
}

// The database is a list of vendors ("1002  Name"), each followed by its
// devices (one tab) and their subsystems (two tabs, "1002 0e3a  Name").
std::optional<std::string> pciDeviceName(std::string_view database, const PciId& id) {
  enum { kOutside, kInVendor, kInDevice } where = kOutside;
  std::optional<std::string> chip;
  while (!database.empty()) {
    const std::size_t end = database.find('\n');
    std::string_view line = database.substr(0, end);
    database.remove_prefix(end == std::string_view::npos ? database.size() : end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      if (where != kOutside) break;  // the next vendor: ours is done
      // Device classes ("C 03  Display controller") close the vendor list.
      if (line[0] == 'C' && line.size() > 1 && line[1] == ' ') break;
      if (leadingId(line) == id.vendor) where = kInVendor;
      continue;
    }
    if (where == kOutside) continue;
    if (line.size() > 1 && line[1] == '\t') {
      if (where != kInDevice) continue;
      line.remove_prefix(2);
      const std::optional<unsigned> vendor = leadingId(line);
      if (!vendor || line.size() < 10) continue;
      const std::optional<unsigned> device = leadingId(line.substr(5));
      if (*vendor == id.subsystemVendor && device == id.subsystemDevice) {
        const std::string_view name = trim(line.substr(9));
        if (!name.empty()) return std::string(name);
      }
      continue;
    }
    line.remove_prefix(1);
    if (where == kInDevice) break;  // past our device, no subsystem entry
    if (leadingId(line) == id.device) {
      where = kInDevice;
      const std::string_view name = trim(line.substr(4));
      if (!name.empty()) chip = std::string(name);
    }
  }
  return chip;
}

}  // namespace senscope::linux_monitor
