#include "mount_table.h"

#include <set>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// File systems that hold no data of their own: the kernel's views, memory,
// and images that are read-only packages (snaps).
bool holdsNoData(std::string_view type) {
  static const std::set<std::string_view> kTypes{
      "autofs",  "binfmt_misc", "bpf",        "cgroup",   "cgroup2",  "configfs", "debugfs",    "devpts",
      "devtmpfs", "efivarfs",   "fusectl",    "hugetlbfs", "mqueue",  "nsfs",     "proc",       "pstore",
      "ramfs",   "rpc_pipefs",  "securityfs", "selinuxfs", "squashfs", "sysfs",   "tmpfs",      "tracefs",
      "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "iso9660", "nfsd", "devfs"};
  return kTypes.count(type) > 0;
}

// mountinfo writes blanks, tabs, line breaks and backslashes as \040, \011,
// \012 and \134.
std::string unescape(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      const int code = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (code > 0 && code < 256) text += static_cast<char>(code);
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> found;
  for (;;) {
    line = trim(line);
    if (line.empty()) return found;
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    found.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

// A mount point that names a path of the root: absolute, no "." or "..".
bool isPlainPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    if (part == "." || part == ".." || (part.empty() && end < path.size())) return false;
    start = end + 1;
  }
  return path.find('\0') == std::string::npos;
}

}  // namespace

std::vector<MountedFilesystem> parseMountInfo(std::string_view text) {
  std::vector<MountedFilesystem> mounts;
  std::set<std::string> devices;  // major:minor of the mounts taken
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::vector<std::string_view> f = fields(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 2 >= f.size()) continue;
    const std::string type(f[dash + 1]);
    const std::string source = unescape(f[dash + 2]);
    std::string mountPoint = unescape(f[4]);
    if (holdsNoData(type) || source.rfind("/dev/loop", 0) == 0 || !isPlainPath(mountPoint)) continue;
    if (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.pop_back();
    // A bind mount, or a second mount of one device: the first stands for it.
    if (!devices.insert(std::string(f[2])).second) continue;
    mounts.push_back({std::move(mountPoint), type});
  }
  return mounts;
}

}  // namespace senscope::linux_monitor
