// The parsers of the whole-system sources: which mounts hold data, and the
// core's name from an arm64 /proc/cpuinfo; hostile text included.
#include <gtest/gtest.h>

#include "cpu_name.h"
#include "mount_table.h"

namespace senscope::linux_monitor {
namespace {

std::vector<std::string> mountPoints(std::string_view text) {
  std::vector<std::string> points;
  for (const MountedFilesystem& mount : parseMountInfo(text)) points.push_back(mount.mountPoint + " " + mount.type);
  return points;
}

TEST(MountInfo, KeepsFilesystemsThatHoldDataOncePerDevice) {
  const std::string text =
      "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
      "23 22 0:21 / /proc rw - proc proc rw\n"
      "26 22 0:25 / /run rw shared:10 - tmpfs tmpfs rw\n"
      "40 22 7:1 / /snap/core22/1 ro shared:20 - squashfs /dev/loop1 ro\n"
      "41 22 7:2 / /mnt/image ro - ext4 /dev/loop2 ro\n"
      "42 22 259:2 /var/lib/docker /var/lib/docker rw shared:1 master:3 - ext4 /dev/nvme0n1p2 rw\n"
      "43 22 0:40 / /mnt/my\\040share\\134x/ rw - nfs4 server:/export rw\n"
      "44 22 0:41 / /home rw - btrfs /dev/sdb rw\n";
  EXPECT_EQ(mountPoints(text), (std::vector<std::string>{"/ ext4", "/mnt/my share\\x nfs4", "/home btrfs"}));
}

TEST(MountInfo, RefusesLinesThatNameNoPlainPath) {
  for (const char* line : {
           "1 1 8:1 / relative rw - ext4 /dev/sda1 rw",     // not absolute
           "1 1 8:2 / /a/../etc rw - ext4 /dev/sda2 rw",    // climbs
           "1 1 8:3 / /a//b rw - ext4 /dev/sda3 rw",        // an empty part
           "1 1 8:4 / /a rw ext4 /dev/sda4 rw",             // no separator
           "1 1 8:5 / /a rw -",                              // no type
           "1 1 8:6",                                        // cut short
           "\xff\x00 \\777 / /b - - -",                      // garbage
       }) {
    EXPECT_TRUE(parseMountInfo(std::string(line, std::char_traits<char>::length(line))).empty()) << line;
  }
}

TEST(ArmCoreName, FromImplementerAndPart) {
  EXPECT_EQ(armCoreName("processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n"), "ARM Cortex-A72");
  EXPECT_EQ(armCoreName("CPU part\t: 0xd03\nCPU implementer\t: 0x41\n"), "ARM Cortex-A53");
  // Another implementer's part numbers mean other cores; unknown parts and
  // garbage name nothing.
  for (const char* text : {"CPU implementer\t: 0x51\nCPU part\t: 0xd08\n", "CPU implementer\t: 0x41\nCPU part\t: 0xfff\n",
                           "CPU implementer\t: 0x41\n", "CPU implementer: 0x41\nCPU part: d08\n",
                           "CPU implementer: 0x41\nCPU part: 0xffffffffffffffffff\n", ""}) {
    EXPECT_EQ(armCoreName(text), "") << text;
  }
}

}  // namespace
}  // namespace senscope::linux_monitor
