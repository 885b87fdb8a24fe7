#pragma once
// Parsers of the procfs files the library reads. Each takes the file's text
// and keeps only the lines it understands.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace senscope::linux_monitor {

struct CpuTimes {
  std::uint64_t busy = 0;   // user, nice, system, irq, softirq, steal
  std::uint64_t total = 0;  // busy plus idle and iowait
};

struct ProcStat {
  std::optional<CpuTimes> all;          // the "cpu" line
  std::map<int, CpuTimes> processors;   // "cpuN" lines by N
};
ProcStat parseProcStat(std::string_view text);

struct CpuInfo {
  std::string model;             // first "model name" (or "Hardware"/"Processor")
  std::map<int, double> mhz;     // "cpu MHz" by "processor" number
  int processors = 0;            // "processor" lines
};
CpuInfo parseCpuInfo(std::string_view text);

// "Key: value kB" lines, values in kB as written.
std::map<std::string, std::uint64_t> parseMemInfo(std::string_view text);

struct DiskCounters {
  std::uint64_t sectorsRead = 0;
  std::uint64_t sectorsWritten = 0;
  std::uint64_t busyMillis = 0;
};
std::unordered_map<std::string, DiskCounters> parseDiskStats(std::string_view text);

struct InterfaceCounters {
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesSent = 0;
};
// /proc/net/dev, in the order the kernel lists the interfaces.
std::vector<std::pair<std::string, InterfaceCounters>> parseNetDev(std::string_view text);

// The first field of /proc/uptime, in seconds.
std::optional<double> parseUptime(std::string_view text);

}  // namespace senscope::linux_monitor
