#pragma once
// Every file the library reads lives under one root folder: "/" on a running
// machine, or a copied or fake sysfs/procfs tree named by SENSCOPE_ROOT.
// Paths are resolved as if the root were "/": a symlink (absolute or with
// "..") never leads out of it. openat2 with RESOLVE_IN_ROOT does that where
// the kernel has it (Linux 5.6 on); elsewhere a walk of the path, one entry
// and one link at a time, does the same.
#include <sys/statvfs.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace senscope::linux_monitor {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens `relative` under the folder open at rootFd, with open(2) flags, by
// openat2 or, where the kernel lacks it (or useOpenat2 is false), by the
// walk. A failure gives an invalid descriptor, errno set.
FileDescriptor openInRoot(int rootFd, const std::string& relative, int flags, bool useOpenat2 = true);

// The entries of a path, its empty ones ("a//b", a leading "/") left out.
std::vector<std::string> pathEntries(const std::string& path);

class RootFolder {
 public:
  explicit RootFolder(std::string folder);

  // The folder given by SENSCOPE_ROOT, "/" when it is unset or empty.
  static RootFolder fromEnvironment();

  const std::string& folder() const { return folder_; }
  bool isFolder() const;

  // The whole content of a file, in one pass of reads; nothing when the file
  // is missing, unreadable, not a regular file or larger than the cap.
  std::optional<std::string> read(const std::string& relative) const;
  // The same into content, whose capacity is kept from one read to the next;
  // false (content unspecified) where read gives nothing.
  bool readInto(const std::string& relative, std::string& content) const;
  // The first line of a file without its line break and surrounding blanks.
  std::optional<std::string> readLine(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // The text of a symbolic link (not followed): nothing where the entry is
  // missing or no link.
  std::optional<std::string> linkText(const std::string& relative) const;
  // statvfs of the file system that holds a folder or file (a mount point,
  // which a container may have on a file); nothing where it is missing. May wait as long as the file system does (a dead NFS
  // mount): callers make it on a reader thread.
  std::optional<struct statvfs> space(const std::string& relative) const;
  // Entry names of a folder in natural order (hwmon2 before hwmon10);
  // empty when the folder is missing.
  std::vector<std::string> list(const std::string& relative) const;

 private:
  struct RegularFile {
    FileDescriptor fd;
    std::size_t size;  // as the file says (procfs: 0)
  };
  FileDescriptor open(const std::string& relative, int flags) const;
  // Open for reading when it is a regular file within the cap.
  std::optional<RegularFile> openRegular(const std::string& relative) const;
  std::string folder_;
  std::shared_ptr<const FileDescriptor> root_;  // O_PATH, shared by the copies
};

}  // namespace senscope::linux_monitor
