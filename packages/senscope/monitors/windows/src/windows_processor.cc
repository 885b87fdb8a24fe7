// Processor times from NtQuerySystemInformation, group by group, and clocks
// from CallNtPowerInformation.
#include <algorithm>
#include <vector>

#include "processor_groups.h"
#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

// Asked once: under wine GetSystemInfo reads /proc/cpuinfo every time.
std::size_t logicalProcessors() {
  static const std::size_t count = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwNumberOfProcessors);
  }();
  return count;
}

// The group calls answered by Windows. A thread moved into another group
// goes back to where it was when this ends.
class WindowsGroupCalls : public ProcessorGroupCalls {
 public:
  explicit WindowsGroupCalls(const SystemFunctions& functions) : functions_(functions) {}
  ~WindowsGroupCalls() override {
    if (moved_) SetThreadGroupAffinity(GetCurrentThread(), &original_, nullptr);
  }
  WindowsGroupCalls(const WindowsGroupCalls&) = delete;
  WindowsGroupCalls& operator=(const WindowsGroupCalls&) = delete;

  unsigned groupCount() override { return GetActiveProcessorGroupCount(); }
  unsigned groupSize(unsigned group) override { return GetActiveProcessorCount(static_cast<WORD>(group)); }
  bool hasGroupQuery() override { return functions_.ntQuerySystemInformationEx != nullptr; }
  std::int32_t queryGroup(unsigned group, void* records, std::uint32_t bytes, std::uint32_t& written) override {
    USHORT number = static_cast<USHORT>(group);
    ULONG length = 0;
    const LONG status = functions_.ntQuerySystemInformationEx(kSystemProcessorPerformanceInformation, &number,
                                                              sizeof number, records, bytes, &length);
    written = length;
    return status;
  }
  std::int32_t queryThreadGroup(void* records, std::uint32_t bytes, std::uint32_t& written) override {
    if (!functions_.ntQuerySystemInformation) return static_cast<std::int32_t>(0xC0000002);  // not implemented
    ULONG length = 0;
    const LONG status = functions_.ntQuerySystemInformation(kSystemProcessorPerformanceInformation, records, bytes,
                                                            &length);
    written = length;
    return status;
  }
  bool moveToGroup(unsigned group) override {
    const unsigned size = groupSize(group);
    if (size == 0) return false;
    GROUP_AFFINITY wanted{};
    wanted.Group = static_cast<WORD>(group);
    wanted.Mask = size >= 64 ? ~KAFFINITY{0} : (KAFFINITY{1} << size) - 1;
    GROUP_AFFINITY before{};
    if (!SetThreadGroupAffinity(GetCurrentThread(), &wanted, &before)) return false;
    if (!moved_) original_ = before;
    moved_ = true;
    return true;
  }

 private:
  const SystemFunctions& functions_;
  bool moved_ = false;
  GROUP_AFFINITY original_{};
};

}  // namespace

Reply<std::vector<ProcessorTimes>> readProcessorTimes(const SystemFunctions& functions) {
  if (!functions.ntQuerySystemInformation && !functions.ntQuerySystemInformationEx) {
    return Reply<std::vector<ProcessorTimes>>::failed("not found in ntdll.dll");
  }
  WindowsGroupCalls calls(functions);
  return readAllProcessorGroups(calls);
}

std::vector<unsigned> readProcessorGroupSizes(const SystemFunctions& functions) {
  WindowsGroupCalls calls(functions);
  return processorGroupSizes(calls, static_cast<unsigned>(logicalProcessors()));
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

}  // namespace senscope::windows_monitor
