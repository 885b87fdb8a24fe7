// Used, free and total space of each mounted file system that holds data,
// in GB (10^9 bytes), and the share in use. statvfs of a mount can wait as
// long as its file system does (a dead NFS server, a FUSE server that does
// not answer): it is made through the slow-file machinery, so such a mount
// is read off the pass once it is slow, and one that hangs from the start
// holds neither open nor any pass.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "mount_table.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

using monitor_common::put;

constexpr double kGigabyte = 1e9;
constexpr const char* kMountInfo = "proc/self/mountinfo";

// statvfs as a text of blocks, free blocks, blocks free to users and the
// block size, so that it travels through a file slot.
std::optional<std::string> spaceText(const RootFolder& root, const std::string& mountPoint) {
  const std::optional<struct statvfs> info = root.space(mountPoint.substr(1));
  if (!info) return std::nullopt;
  char text[128];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64,
                static_cast<std::uint64_t>(info->f_blocks), static_cast<std::uint64_t>(info->f_bfree),
                static_cast<std::uint64_t>(info->f_bavail), static_cast<std::uint64_t>(info->f_frsize));
  return std::string(text);
}

class FilesystemDevice : public Device {
 public:
  FilesystemDevice(const ScanContext& scan, const std::string& mountPoint)
      : Device("Filesystem " + mountPoint), slowFiles_(scan.slowFiles) {
    used_ = add(kOther, "Used Space", "GB");
    free_ = add(kOther, "Free Space", "GB");
    total_ = add(kOther, "Total Space", "GB");
    load_ = add(kLoad, "Space Load", "%");
    bool fresh = false;
    // A key no file path has (paths are relative), one per mount point.
    slot_ = slowFiles_->slot(
        "/statvfs " + mountPoint, [mountPoint](const RootFolder& root) { return spaceText(root, mountPoint); }, fresh);
    if (fresh) scan.freshSlots.push_back(slot_);
  }

 protected:
  void sample(Values& values) override {
    const std::optional<std::string> text = slowFiles_->readInPass(slot_);
    if (!text) return;
    std::uint64_t blocks = 0, bfree = 0, bavail = 0, size = 0;
    if (std::sscanf(text->c_str(), "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64, &blocks, &bfree, &bavail, &size) != 4 ||
        bfree > blocks || bavail > bfree) {
      return;
    }
    // As df counts: used is what is not free at all; free is what users may
    // still write (blocks kept for root aside), and the load is used over
    // used and free.
    const double block = static_cast<double>(size);
    const double used = static_cast<double>(blocks - bfree) * block;
    const double available = static_cast<double>(bavail) * block;
    put(values, used_, used / kGigabyte);
    put(values, free_, available / kGigabyte);
    put(values, total_, static_cast<double>(blocks) * block / kGigabyte);
    if (used + available > 0) put(values, load_, 100.0 * used / (used + available));
  }

 private:
  std::shared_ptr<SlowFiles> slowFiles_;
  std::shared_ptr<FileSlot> slot_;
  std::optional<std::size_t> used_, free_, total_, load_;
};

}  // namespace

void addFilesystems(const ScanContext& scan, Registry& registry) {
  scan.texts.read({kMountInfo});
  const std::optional<std::string> text = scan.texts.text(kMountInfo);
  const std::vector<MountedFilesystem> mounts = text ? parseMountInfo(*text) : std::vector<MountedFilesystem>{};
  if (mounts.empty()) {
    registry.sourceMissing("/proc/self/mountinfo", "filesystems");
    return;
  }
  std::string found;
  for (const MountedFilesystem& mount : mounts) {
    registry.add(std::make_unique<FilesystemDevice>(scan, mount.mountPoint));
    found += (found.empty() ? "" : ", ") + mount.mountPoint;
  }
  registry.sourceFound("/proc/self/mountinfo", "filesystems " + found);
}

std::string filesystemsCensus(const RootFolder& root) {
  std::string census;
  if (std::optional<std::string> text = root.read(kMountInfo)) {
    for (const MountedFilesystem& mount : parseMountInfo(*text)) census += mount.mountPoint + '\n';
  }
  return census;
}

}  // namespace senscope::linux_monitor
