// The limits of the process's own cgroup (v2), as a container sees them: the
// tightest CPU quota (cpu.max, in cores) and memory limit (memory.max) on the
// path from its cgroup, named in /proc/self/cgroup, up to the root, with the
// memory in use (memory.current) of the cgroup that sets that limit. The
// host's figures (the processor, Memory) stay as they are. cgroup v1
// hierarchies are not read.
#include <limits>

#include "file_readings.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

constexpr double kGib = 1024.0 * 1024.0 * 1024.0;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The v2 entry of /proc/self/cgroup ("0::/PATH"): the cgroup's folders under
// sys/fs/cgroup from the process's own up to the root; nothing without one,
// or for a path that climbs.
std::optional<std::vector<std::string>> cgroupFolders(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trim(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.rfind("0::/", 0) != 0) continue;
    std::vector<std::string> parts;
    std::string_view path = line.substr(4);
    while (!path.empty()) {
      const std::size_t slash = std::min(path.find('/'), path.size());
      const std::string_view part = path.substr(0, slash);
      if (part == "." || part == ".." || part.find('\0') != std::string_view::npos) return std::nullopt;
      if (!part.empty()) parts.emplace_back(part);
      path.remove_prefix(std::min(slash + 1, path.size()));
    }
    std::vector<std::string> folders;
    for (std::size_t depth = parts.size() + 1; depth-- > 0;) {
      std::string folder = "sys/fs/cgroup";
      for (std::size_t i = 0; i < depth; ++i) folder += "/" + parts[i];
      folders.push_back(std::move(folder));
    }
    return folders;
  }
  return std::nullopt;
}

// cpu.max: "QUOTA PERIOD" in microseconds, or "max PERIOD".
std::optional<double> coresIn(const std::string* text) {
  if (!text) return std::nullopt;
  const std::string_view line = trim(firstLine(*text));
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<double> period = parseNumber(line.substr(blank + 1));
  if (!period || *period <= 0) return std::nullopt;
  if (line.substr(0, blank) == "max") return kNoLimit;
  const std::optional<double> quota = parseNumber(line.substr(0, blank));
  if (!quota || *quota <= 0) return std::nullopt;
  return *quota / *period;
}

// memory.max: bytes, or "max".
std::optional<double> bytesIn(const std::string* text) {
  if (!text) return std::nullopt;
  if (trim(firstLine(*text)) == "max") return kNoLimit;
  return numberIn(text);
}

struct MemoryState {
  std::optional<double> limit, used;  // bytes; no limit: nothing
};

// Files alternate memory.max and memory.current, from the process's own
// cgroup up: the tightest limit, and the use of the cgroup that sets it (of
// the process's own where none does).
MemoryState tightestMemory(const FileTexts& t) {
  MemoryState state;
  double tightest = kNoLimit;
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    const std::optional<double> limit = bytesIn(t[i]);
    if (limit && *limit < tightest) {
      tightest = *limit;
      state.limit = *limit;
      state.used = numberIn(t[i + 1]);
    }
  }
  if (!state.limit && t.size() > 1) state.used = numberIn(t[1]);
  return state;
}

}  // namespace

void addCgroupLimits(const ScanContext& scan, Registry& registry) {
  const std::string cgroupFile = "proc/self/cgroup";
  scan.texts.read({cgroupFile});
  const std::optional<std::string> text = scan.texts.text(cgroupFile);
  const std::optional<std::vector<std::string>> folders = text ? cgroupFolders(*text) : std::nullopt;
  if (!folders) {
    registry.sourceMissing("/" + cgroupFile, text ? "a cgroup v2 path (cgroup v1 hierarchies are not read)"
                                                  : "the process's cgroup");
    return;
  }
  std::vector<std::string> cpuFiles, memoryFiles;
  for (const std::string& folder : *folders) {
    if (scan.root.exists(folder + "/cpu.max")) cpuFiles.push_back(folder + "/cpu.max");
    if (scan.root.exists(folder + "/memory.max")) {
      memoryFiles.push_back(folder + "/memory.max");
      memoryFiles.push_back(folder + "/memory.current");
    }
  }
  std::vector<std::string> limitFiles = cpuFiles;
  for (std::size_t i = 0; i < memoryFiles.size(); i += 2) limitFiles.push_back(memoryFiles[i]);
  scan.texts.read(limitFiles);
  bool limited = false;
  for (const std::string& file : limitFiles) {
    const std::optional<std::string> limit = scan.texts.line(file);
    limited = limited || (limit && limit->rfind("max", 0) != 0);
  }
  const std::string where = "/" + folders->front();
  if (!limited) {
    registry.sourceMissing(where, "a CPU quota or memory limit of the process's cgroup");
    return;
  }
  FileReadingsPlan device("Container", scan);
  if (!cpuFiles.empty()) {
    device.addCombined(kOther, "CPU Quota", "cores", cpuFiles, [](const FileTexts& t) -> std::optional<double> {
      double tightest = kNoLimit;
      for (const std::string* file : t) tightest = std::min(tightest, coresIn(file).value_or(kNoLimit));
      if (tightest == kNoLimit) return std::nullopt;
      return tightest;
    });
  }
  if (!memoryFiles.empty()) {
    device.addCombined(kOther, "Memory Limit", "GiB", memoryFiles, [](const FileTexts& t) -> std::optional<double> {
      const MemoryState m = tightestMemory(t);
      if (!m.limit) return std::nullopt;
      return *m.limit / kGib;
    });
    device.addCombined(kOther, "Used Memory", "GiB", memoryFiles, [](const FileTexts& t) -> std::optional<double> {
      const MemoryState m = tightestMemory(t);
      if (!m.used) return std::nullopt;
      return *m.used / kGib;
    });
    device.addCombined(kOther, "Available Memory", "GiB", memoryFiles, [](const FileTexts& t) -> std::optional<double> {
      const MemoryState m = tightestMemory(t);
      if (!m.limit || !m.used) return std::nullopt;
      return std::max(0.0, *m.limit - *m.used) / kGib;
    });
    device.addCombined(kLoad, "Memory Load", "%", memoryFiles, [](const FileTexts& t) -> std::optional<double> {
      const MemoryState m = tightestMemory(t);
      if (!m.limit || !m.used || *m.limit <= 0) return std::nullopt;
      return 100.0 * *m.used / *m.limit;
    });
  }
  registry.sourceFound(where, "cgroup v2 limits");
  device.addTo(registry);
}

}  // namespace senscope::linux_monitor
