#include "root_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// procfs files such as /proc/stat grow with the machine; anything past this is
// not a file the library knows how to read (a link to /dev/zero, say).
constexpr std::size_t kMaxFileBytes = 4 << 20;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

RootFolder::RootFolder(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  if (folder_.empty()) folder_ = "/";
}

RootFolder RootFolder::fromEnvironment() {
  const char* value = std::getenv("SENSCOPE_ROOT");
  return RootFolder(value && *value ? value : "/");
}

std::string RootFolder::path(const std::string& relative) const {
  if (folder_ == "/") return "/" + relative;
  return folder_ + "/" + relative;
}

bool RootFolder::isFolder() const {
  struct stat info {};
  return ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> RootFolder::read(const std::string& relative) const {
  // Non-blocking, so that a FIFO planted in a tree cannot hang a refresh.
  FileDescriptor file(::open(path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::string content;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > kMaxFileBytes) return std::nullopt;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return content;
}

std::optional<std::string> RootFolder::readLine(const std::string& relative) const {
  std::optional<std::string> content = read(relative);
  if (!content) return std::nullopt;
  return std::string(trim(firstLine(*content)));
}

bool RootFolder::exists(const std::string& relative) const {
  struct stat info {};
  return ::stat(path(relative).c_str(), &info) == 0;
}

std::vector<std::string> RootFolder::list(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(path(relative), error), end;
  for (; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), naturalLess);
  return names;
}

}  // namespace senscope::linux_monitor
