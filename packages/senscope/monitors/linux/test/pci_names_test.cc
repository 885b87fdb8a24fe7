// GPU names from the PCI id database: the board's entry before the chip's,
// the vendor's section only, and text that is cut short or malformed.
#include <gtest/gtest.h>

#include "pci_names.h"

namespace senscope::linux_monitor {
namespace {

constexpr const char* kDatabase =
    "# comment\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
    "\t\t1002 0e3a  Radeon RX 6900 XT\n"
    "\t\t1da2 e438  Radeon RX 6800 XT Nitro+\r\n"
    "\t744c  Navi 31\n"
    "10de  NVIDIA Corporation\n"
    "\t46a6  Not an Intel chip\n"
    "8086  Intel Corporation\n"
    "\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]\n"
    "\t56a0\n"
    "\t\t8086 1020\n"
    "C 03  Display controller\n"
    "\t56a1  a class entry, not a device\n";

TEST(PciNames, TheBoardsEntryThenTheChipsWithinTheVendorsSectionOnly) {
  struct Case {
    PciId id;
    const char* name;  // nullptr: none
  };
  const Case cases[] = {
      {{0x1002, 0x73bf, 0x1002, 0x0e3a}, "Radeon RX 6900 XT"},
      {{0x1002, 0x73bf, 0x1da2, 0xe438}, "Radeon RX 6800 XT Nitro+"},      // CR of a CRLF line dropped
      {{0x1002, 0x73bf, 0x1043, 0x0001}, "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]"},  // unknown board: the chip
      {{0x1002, 0x744c, 0, 0}, "Navi 31"},
      {{0x8086, 0x46a6, 0, 0}, "Alder Lake-P GT2 [Iris Xe Graphics]"},    // not NVIDIA's 46a6
      {{0x8086, 0x56a0, 0x8086, 0x1020}, nullptr},                         // entries without names
      {{0x8086, 0x56a1, 0, 0}, nullptr},                                   // past the vendor list
      {{0x1234, 0x1111, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id.vendor) + ":" + std::to_string(c.id.device));
    const std::optional<std::string> name = pciDeviceName(kDatabase, c.id);
    if (c.name) {
      ASSERT_TRUE(name);
      EXPECT_EQ(*name, c.name);
    } else {
      EXPECT_FALSE(name) << *name;
    }
  }
}

TEST(PciNames, TextCutShortOrMalformedGivesNothingOrWhatIsWhole) {
  const PciId amd{0x1002, 0x73bf, 0x1002, 0x0e3a};
  EXPECT_FALSE(pciDeviceName("", amd));
  EXPECT_FALSE(pciDeviceName("1002", amd));
  EXPECT_FALSE(pciDeviceName("1002  AMD\n\t73b", amd));
  EXPECT_EQ(pciDeviceName("1002  AMD\n\t73bf  Navi 21\n\t\t1002 0e", amd), "Navi 21");
  EXPECT_EQ(pciDeviceName("1002  AMD\n\t73bf  Navi 21\n\t\t1002 0e3a", amd), "Navi 21");  // a board without its name
  EXPECT_FALSE(pciDeviceName("10o2  AMD\n\t73bf  Navi 21\n", amd));
  EXPECT_FALSE(pciDeviceName(std::string_view("1002  AMD\n\t73bf\0  Navi", 20), amd));
}

TEST(PciNames, IdsAsSysfsWritesThem) {
  EXPECT_EQ(parsePciId("0x73bf"), 0x73bfu);
  EXPECT_EQ(parsePciId("73BF"), 0x73bfu);
  EXPECT_FALSE(parsePciId("0x"));
  EXPECT_FALSE(parsePciId("0x173bf"));
  EXPECT_FALSE(parsePciId("0xg3bf"));
  EXPECT_FALSE(parsePciId(""));
}

}  // namespace
}  // namespace senscope::linux_monitor
