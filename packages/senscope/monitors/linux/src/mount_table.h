#pragma once
// The mounted file systems that hold data, from /proc/self/mountinfo: each
// once (bind mounts of one device after the first left out), pseudo and
// memory file systems, snap and loop images left out.
#include <string>
#include <string_view>
#include <vector>

namespace senscope::linux_monitor {

struct MountedFilesystem {
  std::string mountPoint;  // as the process sees it: "/", "/home", "/mnt/my disk"
  std::string type;        // "ext4", "nfs4", "fuse.sshfs", ...
};

std::vector<MountedFilesystem> parseMountInfo(std::string_view text);

}  // namespace senscope::linux_monitor
