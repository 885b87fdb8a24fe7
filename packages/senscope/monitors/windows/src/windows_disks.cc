// Physical drives' performance counters from IOCTL_DISK_PERFORMANCE, on a
// handle opened with no access rights (the control code needs none).
#include <memory>
#include <string>

#include "windows_readers.h"
// After windows.h, which it needs.
#include <winioctl.h>

namespace senscope::windows_monitor {

namespace {

constexpr int kDrivesProbed = 32;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle openDrive(int drive) {
  const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::uint64_t unsignedValue(const LARGE_INTEGER& value) {
  return value.QuadPart < 0 ? 0 : static_cast<std::uint64_t>(value.QuadPart);
}

Reply<DiskCounters> countersOf(HANDLE drive) {
  DISK_PERFORMANCE performance{};
  DWORD returned = 0;
  if (!DeviceIoControl(drive, IOCTL_DISK_PERFORMANCE, nullptr, 0, &performance, sizeof performance, &returned,
                       nullptr)) {
    return Reply<DiskCounters>::failed("IOCTL_DISK_PERFORMANCE failed, " + errorText(GetLastError()));
  }
  return {DiskCounters{unsignedValue(performance.BytesRead), unsignedValue(performance.BytesWritten),
                       unsignedValue(performance.IdleTime), unsignedValue(performance.QueryTime)},
          {}};
}

}  // namespace

std::vector<DriveProbe> probePhysicalDrives() {
  std::vector<DriveProbe> probes;
  for (int drive = 0; drive < kDrivesProbed; ++drive) {
    const Handle handle = openDrive(drive);
    if (handle) probes.push_back({drive, countersOf(handle.get())});
  }
  return probes;
}

Reply<DiskCounters> readDiskCounters(int drive) {
  const Handle handle = openDrive(drive);
  if (!handle) return Reply<DiskCounters>::failed("cannot be opened, " + errorText(GetLastError()));
  return countersOf(handle.get());
}

}  // namespace senscope::windows_monitor
