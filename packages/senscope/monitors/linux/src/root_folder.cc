#include "root_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// procfs files such as /proc/stat grow with the machine; anything past this is
// not a file the library knows how to read (a link to /dev/zero, say).
constexpr std::size_t kMaxFileBytes = 4 << 20;
constexpr int kMaxLinks = 40;  // as the kernel allows in one path
// openat2 answers EAGAIN when a rename or a mount anywhere in the system
// came while it resolved a ".." (sysfs's class links are all "../../devices/
// ..."): a busy machine makes that common enough that one try would lose
// readings, so it is tried again this many times before the walk.
constexpr int kOpenat2Attempts = 8;

// Set once a call found no openat2 in this kernel.
std::atomic<bool> noOpenat2{false};

// ThreadSanitizer follows descriptors through the calls it intercepts, and
// openat2, a raw system call, is not one of them: it would take each new
// descriptor for an older one of the same number. Under it the walk opens.
#if defined(__SANITIZE_THREAD__)
constexpr bool kOpenat2Seen = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kOpenat2Seen = false;
#else
constexpr bool kOpenat2Seen = true;
#endif
#else
constexpr bool kOpenat2Seen = true;
#endif

}  // namespace

std::vector<std::string> pathEntries(const std::string& path) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) entries.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return entries;
}

namespace {

// The walk: each entry opened beside the one before (O_PATH, not following
// links); a link's target is walked in its place, an absolute one from the
// root, and ".." never climbs above the root.
FileDescriptor walkInRoot(int rootFd, const std::string& relative, int flags) {
  std::vector<FileDescriptor> folders;  // folders.back() is where the walk is; none: the root
  std::vector<std::string> pending = pathEntries(relative);
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (!pending.empty()) {
    const std::string entry = std::move(pending.back());
    pending.pop_back();
    if (entry == ".") continue;
    if (entry == "..") {
      if (!folders.empty()) folders.pop_back();
      continue;
    }
    const int at = folders.empty() ? rootFd : folders.back().get();
    FileDescriptor found(::openat(at, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.get() < 0) return FileDescriptor();
    struct stat info {};
    if (::fstat(found.get(), &info) != 0) return FileDescriptor();
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return FileDescriptor();
      }
      char target[4096];
      const ssize_t length = ::readlinkat(found.get(), "", target, sizeof target);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return FileDescriptor();
      const std::string text(target, static_cast<std::size_t>(length));
      if (text.front() == '/') folders.clear();
      std::vector<std::string> more = pathEntries(text);
      pending.insert(pending.end(), more.rbegin(), more.rend());
      continue;
    }
    if (pending.empty()) {
      // The last entry, known not to be a link: opened as asked, and still
      // not followed should it have become one since.
      return FileDescriptor(::openat(at, entry.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return FileDescriptor();
    }
    folders.push_back(std::move(found));
  }
  // The path named the root itself, or a folder the walk ended in.
  const int at = folders.empty() ? rootFd : folders.back().get();
  return FileDescriptor(::openat(at, ".", flags | O_CLOEXEC));
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor openInRoot(int rootFd, const std::string& relative, int flags, bool useOpenat2) {
  if (relative.find('\0') != std::string::npos) {
    errno = EINVAL;
    return FileDescriptor();
  }
  if (useOpenat2 && kOpenat2Seen && !noOpenat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? "." : relative;
    for (int attempt = 0; attempt < kOpenat2Attempts; ++attempt) {
      const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
      if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
      if (errno != EAGAIN && errno != EINTR) break;
    }
    // EAGAIN still: renames or mounts elsewhere kept the kernel from vouching
    // for a "..", and the walk, which needs no such vouching, opens it.
    if (errno == EAGAIN || errno == EINTR) return walkInRoot(rootFd, relative, flags);
    // ENOSYS: a kernel before 5.6; EPERM: a seccomp filter that does not know
    // the call (a permission refused on the path itself is EACCES).
    if (errno != ENOSYS && errno != EPERM) return FileDescriptor();
    noOpenat2.store(true, std::memory_order_relaxed);
  }
  return walkInRoot(rootFd, relative, flags);
}

RootFolder::RootFolder(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  if (folder_.empty()) folder_ = "/";
  root_ = std::make_shared<FileDescriptor>(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

RootFolder RootFolder::fromEnvironment() {
  const char* value = std::getenv("SENSCOPE_ROOT");
  return RootFolder(value && *value ? value : "/");
}

FileDescriptor RootFolder::open(const std::string& relative, int flags) const {
  if (root_->get() < 0) return FileDescriptor();
  return openInRoot(root_->get(), relative, flags);
}

bool RootFolder::isFolder() const { return root_->get() >= 0; }

std::optional<RootFolder::RegularFile> RootFolder::openRegular(const std::string& relative) const {
  // Non-blocking, so that a FIFO planted in a tree cannot hang a refresh.
  FileDescriptor file = open(relative, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > static_cast<off_t>(kMaxFileBytes)) return std::nullopt;
  return RegularFile{std::move(file), static_cast<std::size_t>(std::max<off_t>(info.st_size, 0))};
}

bool RootFolder::readInto(const std::string& relative, std::string& content) const {
  std::optional<RegularFile> file = openRegular(relative);
  if (!file) return false;
  // Straight into the buffer, grown as needed: procfs hands over a file of
  // a line per disk or interface in one read when the room is there.
  constexpr std::size_t kFirstRoom = 4096;
  content.resize(std::max({content.capacity(), kFirstRoom, file->size + 1}));
  std::size_t size = 0;
  for (;;) {
    if (size == content.size()) {
      if (size > kMaxFileBytes) return false;
      content.resize(std::min(size * 2, kMaxFileBytes + 1));
    }
    const ssize_t got = ::read(file->fd.get(), &content[size], content.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
    // A file that says its size (procfs says 0) is whole once that much is
    // read: no further read to meet its end.
    if (size == file->size) break;
  }
  if (size > kMaxFileBytes) return false;
  content.resize(size);
  return true;
}

std::optional<std::string> RootFolder::read(const std::string& relative) const {
  std::optional<RegularFile> file = openRegular(relative);
  if (!file) return std::nullopt;
  // Sensor files hold a few bytes: through a chunk on the stack, so that the
  // text gets a block of its own size (or none).
  std::string content;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(file->fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > kMaxFileBytes) return std::nullopt;
    content.append(chunk, static_cast<std::size_t>(got));
    if (content.size() == file->size) break;
  }
  return content;
}

std::optional<std::string> RootFolder::readLine(const std::string& relative) const {
  std::optional<std::string> content = read(relative);
  if (!content) return std::nullopt;
  return std::string(trim(firstLine(*content)));
}

bool RootFolder::exists(const std::string& relative) const { return open(relative, O_PATH).get() >= 0; }

std::optional<std::string> RootFolder::linkText(const std::string& relative) const {
  const std::size_t slash = relative.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : relative.substr(0, slash);
  const std::string entry = slash == std::string::npos ? relative : relative.substr(slash + 1);
  FileDescriptor folder = open(parent, O_PATH | O_DIRECTORY);
  if (folder.get() < 0 || entry.empty()) return std::nullopt;
  char text[4096];
  const ssize_t length = ::readlinkat(folder.get(), entry.c_str(), text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(length));
}

std::optional<struct statvfs> RootFolder::space(const std::string& relative) const {
  FileDescriptor folder = open(relative.empty() ? "." : relative, O_PATH);
  struct statvfs info {};
  if (folder.get() < 0 || ::fstatvfs(folder.get(), &info) != 0) return std::nullopt;
  return info;
}

std::vector<std::string> RootFolder::list(const std::string& relative) const {
  std::vector<std::string> names;
  FileDescriptor folder = open(relative, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (folder.get() < 0) return names;
  DIR* entries = ::fdopendir(folder.get());
  if (!entries) return names;
  folder.release();  // closedir closes it
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end(), naturalLess);
  return names;
}

}  // namespace senscope::linux_monitor
