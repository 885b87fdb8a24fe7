// Processor times from NtQuerySystemInformation, clocks from
// CallNtPowerInformation, memory from GlobalMemoryStatusEx.
#include <algorithm>
#include <vector>

#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// Asked once: under wine GetSystemInfo reads /proc/cpuinfo every time.
std::size_t logicalProcessors() {
  static const std::size_t count = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwNumberOfProcessors);
  }();
  return count;
}

std::uint64_t ticks(const LARGE_INTEGER& value) {
  return value.QuadPart < 0 ? 0 : static_cast<std::uint64_t>(value.QuadPart);
}

}  // namespace

Reply<std::vector<ProcessorTimes>> readProcessorTimes(const SystemFunctions& functions) {
  if (!functions.ntQuerySystemInformation) return Reply<std::vector<ProcessorTimes>>::failed("not found in ntdll.dll");
  std::vector<ProcessorPerformanceInformation> records(logicalProcessors());
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG length = 0;
    const LONG status = functions.ntQuerySystemInformation(
        kSystemProcessorPerformanceInformation, records.data(),
        static_cast<ULONG>(records.size() * sizeof(ProcessorPerformanceInformation)), &length);
    if (status == kInfoLengthMismatch && length > records.size() * sizeof(ProcessorPerformanceInformation)) {
      records.resize(length / sizeof(ProcessorPerformanceInformation) + 1);
      continue;
    }
    if (status < 0) return Reply<std::vector<ProcessorTimes>>::failed(statusText(status));
    records.resize(std::min<std::size_t>(records.size(), length / sizeof(ProcessorPerformanceInformation)));
    std::vector<ProcessorTimes> times;
    for (const ProcessorPerformanceInformation& r : records) {
      times.push_back({ticks(r.idleTime), ticks(r.kernelTime), ticks(r.userTime)});
    }
    return {std::move(times), {}};
  }
  return Reply<std::vector<ProcessorTimes>>::failed("the processor count kept changing");
}

Reply<std::vector<double>> readProcessorClocks(const SystemFunctions& functions, std::size_t processors) {
  if (!functions.callNtPowerInformation) return Reply<std::vector<double>>::failed("not found in powrprof.dll");
  // The call wants a record for every processor of the system, in all groups.
  const std::size_t all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  std::vector<ProcessorPowerInformation> records(std::max({processors, logicalProcessors(), all}));
  const LONG status = functions.callNtPowerInformation(
      kProcessorInformation, nullptr, 0, records.data(),
      static_cast<ULONG>(records.size() * sizeof(ProcessorPowerInformation)));
  if (status != 0) return Reply<std::vector<double>>::failed(statusText(status));
  std::vector<double> clocks(processors, 0.0);
  for (const ProcessorPowerInformation& r : records) {
    if (r.number < processors) clocks[r.number] = r.currentMhz;
  }
  return {std::move(clocks), {}};
}

Reply<MemoryStatus> readMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return Reply<MemoryStatus>::failed(errorText(GetLastError()));
  return {MemoryStatus{status.ullTotalPhys, status.ullAvailPhys}, {}};
}

}  // namespace senscope::windows_monitor
