// The Linux monitoring library's own share of a status pass, and its limit,
// for the benchmarks, both timed natively:
//   int32_t bench_linux_open(const char* library)  dlopen the library and call
//                                   OpenMonitor (root from SENSCOPE_ROOT); 0: open
//   double  bench_linux_pass(int32_t passes)  nanoseconds of `passes` passes
//                                   of GetDeviceCount, then RefreshDevice and
//                                   GetDeviceName of each device
//   double  bench_linux_names(int32_t passes)  the same without the refreshes:
//                                   the calls any pass makes, whatever the
//                                   library does to refresh
//   void    bench_linux_close()     CloseMonitor
//   double  bench_read_files(const char* files, int32_t passes)  nanoseconds
//                                   of `passes` rounds of open, read to the
//                                   end, close and parse of each file of the
//                                   newline-separated list: every number of
//                                   every line taken (for an entry
//                                   "statvfs:PATH", open, fstatvfs, close)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#define BENCH_API extern "C" __attribute__((visibility("default")))

namespace {

using Open = std::int32_t (*)(std::uint32_t);
using Close = void (*)();
using Count = std::int32_t (*)();
using Refresh = void (*)(std::int32_t);
using Name = void (*)(std::int32_t, char*, std::int32_t);

struct Entries {
  Open open = nullptr;
  Close close = nullptr;
  Count count = nullptr;
  Refresh refresh = nullptr;
  Name name = nullptr;
} entries;

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

BENCH_API std::int32_t bench_linux_open(const char* library) {
  static void* handle = nullptr;
  if (!handle) handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return -1;
  entries.open = reinterpret_cast<Open>(::dlsym(handle, "ordinal_564"));
  entries.close = reinterpret_cast<Close>(::dlsym(handle, "ordinal_712"));
  entries.count = reinterpret_cast<Count>(::dlsym(handle, "ordinal_397"));
  entries.refresh = reinterpret_cast<Refresh>(::dlsym(handle, "ordinal_268"));
  entries.name = reinterpret_cast<Name>(::dlsym(handle, "ordinal_538"));
  if (!entries.open || !entries.close || !entries.count || !entries.refresh || !entries.name) return -2;
  entries.close();
  return entries.open(0);
}

namespace {

double timePasses(std::int32_t passes, bool refresh) {
  char name[256];
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    const std::int32_t count = entries.count();
    for (std::int32_t i = 0; i < count; ++i) {
      if (refresh) entries.refresh(i);
      entries.name(i, name, sizeof name);
    }
  }
  return since(start);
}

}  // namespace

BENCH_API double bench_linux_pass(std::int32_t passes) { return timePasses(passes, true); }

BENCH_API double bench_linux_names(std::int32_t passes) { return timePasses(passes, false); }

BENCH_API void bench_linux_close() {
  if (entries.close) entries.close();
}

constexpr char kStatvfs[] = "statvfs:";
namespace {

// Every number of every line: each run of digits taken as an unsigned
// number (as the library takes the counters and values), all of them summed
// so that none of the work can be left out.
std::uint64_t sumOfNumbers(const std::string& text) {
  std::uint64_t sum = 0;
  std::uint64_t number = 0;
  bool inNumber = false;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit <= 9) {
      number = number * 10 + digit;
      inNumber = true;
    } else if (inNumber) {
      sum += number;
      number = 0;
      inNumber = false;
    }
  }
  return sum + number;
}

volatile std::uint64_t numbersSeen = 0;

}  // namespace

BENCH_API double bench_read_files(const char* files, std::int32_t passes) {
  std::vector<std::string> paths;
  for (std::string list = files; !list.empty();) {
    const std::size_t end = list.find('\n');
    if (end != 0) paths.push_back(list.substr(0, end));
    list = end == std::string::npos ? "" : list.substr(end + 1);
  }
  std::vector<char> buffer(1 << 16);
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    for (const std::string& path : paths) {
      if (path.rfind(kStatvfs, 0) == 0) {
        // A file system's space: the least a reader of it does.
        const int fd = ::open(path.c_str() + sizeof kStatvfs - 1, O_PATH | O_CLOEXEC);
        if (fd < 0) continue;
        struct statvfs info;
        ::fstatvfs(fd, &info);
        ::close(fd);
        continue;
      }
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      text.clear();
      for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
      }
      ::close(fd);
      numbersSeen = numbersSeen + sumOfNumbers(text);
    }
  }
  return since(start);
}
