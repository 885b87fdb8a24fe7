#include "processor_groups.h"

#include <cstdio>
#include <string>

namespace senscope::windows_monitor {

namespace {

constexpr std::int32_t kInfoLengthMismatch = static_cast<std::int32_t>(0xC0000004);

std::uint64_t ticks(std::int64_t value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

std::string statusOf(std::int32_t status) {
  char text[24];
  std::snprintf(text, sizeof text, "status 0x%08X", static_cast<unsigned>(status));
  return text;
}

// One group's records through `query`, which fills a buffer of the size given.
template <typename Query>
Reply<std::vector<ProcessorTimes>> readGroup(unsigned group, unsigned size, Query query) {
  std::vector<ProcessorPerformanceRecord> records(size);
  std::uint32_t written = 0;
  const std::int32_t status =
      query(records.data(), static_cast<std::uint32_t>(records.size() * sizeof(ProcessorPerformanceRecord)), written);
  const std::string where = "group " + std::to_string(group);
  if (status == kInfoLengthMismatch) return Reply<std::vector<ProcessorTimes>>::failed(where + " grew");
  if (status < 0) return Reply<std::vector<ProcessorTimes>>::failed(where + ": " + statusOf(status));
  const std::size_t answered = written / sizeof(ProcessorPerformanceRecord);
  if (answered < size) {
    return Reply<std::vector<ProcessorTimes>>::failed(where + " answered for " + std::to_string(answered) + " of " +
                                                      std::to_string(size) + " processors");
  }
  std::vector<ProcessorTimes> times;
  times.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const ProcessorPerformanceRecord& r = records[i];
    times.push_back({ticks(r.idleTime), ticks(r.kernelTime), ticks(r.userTime)});
  }
  return {std::move(times), {}};
}

}  // namespace

std::vector<unsigned> processorGroupSizes(ProcessorGroupCalls& calls, unsigned fallback) {
  std::vector<unsigned> sizes;
  const unsigned groups = calls.groupCount();
  for (unsigned g = 0; g < groups; ++g) sizes.push_back(calls.groupSize(g));
  if (sizes.empty()) sizes.push_back(fallback);
  return sizes;
}

Reply<std::vector<ProcessorTimes>> readAllProcessorGroups(ProcessorGroupCalls& calls) {
  const unsigned groups = calls.groupCount();
  if (groups == 0) return Reply<std::vector<ProcessorTimes>>::failed("no active processor group");
  const bool byNumber = calls.hasGroupQuery();
  std::vector<ProcessorTimes> all;
  for (unsigned g = 0; g < groups; ++g) {
    const unsigned size = calls.groupSize(g);
    Reply<std::vector<ProcessorTimes>> group =
        Reply<std::vector<ProcessorTimes>>::failed("cannot move into processor group " + std::to_string(g));
    if (byNumber) {
      group = readGroup(g, size, [&](void* records, std::uint32_t bytes, std::uint32_t& written) {
        return calls.queryGroup(g, records, bytes, written);
      });
    }
    // Where the per-group form is missing or refuses the class (wine), the
    // plain form from inside the group.
    if (!group.value && (groups == 1 || calls.moveToGroup(g))) {
      group = readGroup(g, size, [&](void* records, std::uint32_t bytes, std::uint32_t& written) {
        return calls.queryThreadGroup(records, bytes, written);
      });
    }
    if (!group.value) return group;
    all.insert(all.end(), group.value->begin(), group.value->end());
  }
  return {std::move(all), {}};
}

}  // namespace senscope::windows_monitor
