// Memory from GlobalMemoryStatusEx; the commit charge from
// GetPerformanceInfo, and the page files from NtQuerySystemInformation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The page files' total size and use in pages; nothing where the system
// does not say.
bool pageFiles(const SystemFunctions& functions, std::uint64_t& size, std::uint64_t& used) {
  if (!functions.ntQuerySystemInformation) return false;
  std::vector<unsigned char> buffer(4096);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG length = 0;
    const LONG status = functions.ntQuerySystemInformation(kSystemPageFileInformation, buffer.data(),
                                                           static_cast<ULONG>(buffer.size()), &length);
    if (status == kInfoLengthMismatch) {
      buffer.assign(std::max<std::size_t>(buffer.size() * 2, length), 0);
      continue;
    }
    if (status < 0) return false;
    size = used = 0;
    // No page file: an empty answer.
    for (std::size_t at = 0; length >= sizeof(PageFileRecord) && at + sizeof(PageFileRecord) <= length;) {
      PageFileRecord record;
      std::memcpy(&record, buffer.data() + at, sizeof record);
      size += record.totalSize;
      used += record.totalInUse;
      if (record.nextEntryOffset == 0) break;
      at += record.nextEntryOffset;
    }
    return true;
  }
  return false;
}

}  // namespace

Reply<MemoryStatus> readMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return Reply<MemoryStatus>::failed(errorText(GetLastError()));
  return {MemoryStatus{status.ullTotalPhys, status.ullAvailPhys}, {}};
}

Reply<CommitStatus> readCommit(const SystemFunctions& functions) {
  if (!functions.getPerformanceInfo) return Reply<CommitStatus>::failed("K32GetPerformanceInfo not found in kernel32.dll");
  PerformanceRecord performance{};
  performance.size = sizeof performance;
  if (!functions.getPerformanceInfo(&performance, sizeof performance)) {
    return Reply<CommitStatus>::failed(errorText(GetLastError()));
  }
  const std::uint64_t page = performance.pageSize;
  CommitStatus commit{performance.commitTotal * page, performance.commitLimit * page, std::nullopt, std::nullopt};
  std::uint64_t size = 0, used = 0;
  if (pageFiles(functions, size, used) && size > 0) {
    commit.pageFileBytes = size * page;
    commit.pageFileUsedBytes = used * page;
  }
  return {commit, {}};
}

}  // namespace senscope::windows_monitor
