#pragma once
// The names pci.ids gives a PCI device, the way a user knows the card.
#include <optional>
#include <string>
#include <string_view>

namespace senscope::linux_monitor {

struct PciId {
  unsigned vendor = 0;
  unsigned device = 0;
  unsigned subsystemVendor = 0;
  unsigned subsystemDevice = 0;
};

// A PCI id as sysfs ("0x73bf") and pci.ids ("73bf") write it: at most four
// hex digits.
std::optional<unsigned> parsePciId(std::string_view text);

// The name of the board (its subsystem's entry) where pci.ids has one, else
// of the chip; nothing where the database has neither.
std::optional<std::string> pciDeviceName(std::string_view database, const PciId& id);

}  // namespace senscope::linux_monitor
