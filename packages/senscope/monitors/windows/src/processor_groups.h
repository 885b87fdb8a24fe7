#pragma once
// Processor times of every logical processor of every active processor
// group, numbered flat in group order (two groups of 64 give processors 0 to
// 127, as Task Manager numbers them). The plain performance query answers
// for the calling thread's group only, and pool threads may sit in any
// group, so each group is asked by number: with the per-group form of the
// query where the system has it, otherwise from a thread moved into that
// group. Portable: the calls into Windows come through ProcessorGroupCalls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "system_source.h"

namespace senscope::windows_monitor {

// SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION as the query writes it.
struct ProcessorPerformanceRecord {
  std::int64_t idleTime;
  std::int64_t kernelTime;
  std::int64_t userTime;
  std::int64_t reserved1[2];
  std::uint32_t reserved2;
};
static_assert(sizeof(ProcessorPerformanceRecord) == 48, "the system's record is 48 bytes");

class ProcessorGroupCalls {
 public:
  virtual ~ProcessorGroupCalls() = default;
  // GetActiveProcessorGroupCount; 0 when the system cannot say.
  virtual unsigned groupCount() = 0;
  // GetActiveProcessorCount(group).
  virtual unsigned groupSize(unsigned group) = 0;
  // Whether the per-group form of the query exists.
  virtual bool hasGroupQuery() = 0;
  // The per-group form: records of `group` into `records` (`bytes` long);
  // an NTSTATUS, and the bytes written in `written`.
  virtual std::int32_t queryGroup(unsigned group, void* records, std::uint32_t bytes, std::uint32_t& written) = 0;
  // The plain form: records of the calling thread's group.
  virtual std::int32_t queryThreadGroup(void* records, std::uint32_t bytes, std::uint32_t& written) = 0;
  // Moves the calling thread into `group`; false when it cannot. Only a
  // thread of the library's own is moved.
  virtual bool moveToGroup(unsigned group) = 0;
};

// Every processor of every group, or why not. A group whose answer fails or
// holds fewer records than its size fails the whole answer, so that a load
// is never taken across two different processors.
Reply<std::vector<ProcessorTimes>> readAllProcessorGroups(ProcessorGroupCalls& calls);

// The sizes of the active groups, in order; one group of `fallback` when the
// system gives none.
std::vector<unsigned> processorGroupSizes(ProcessorGroupCalls& calls, unsigned fallback);

}  // namespace senscope::windows_monitor
