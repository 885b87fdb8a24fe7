// Physical drives: the disks the system lists under the disk device
// interface (every one, however high its number), each opened by its
// interface path with no access rights, its number from
// IOCTL_STORAGE_GET_DEVICE_NUMBER and its counters from
// IOCTL_DISK_PERFORMANCE (neither control code needs any right). Where the
// system lists no disk interface (wine), \\.\PhysicalDrive0 to 31 are probed.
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

Handle openDrive(const std::wstring& path) {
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

// The paths of the disk interfaces present, empty where there are none or
// the list cannot be had.
std::vector<std::wstring> diskInterfaces(const SystemFunctions& functions) {
  std::vector<std::wstring> paths;
  if (!functions.cmGetDeviceInterfaceListSize || !functions.cmGetDeviceInterfaceList) return paths;
  GUID disks = diskInterfaceClass();
  std::vector<WCHAR> list;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG size = 0;
    if (functions.cmGetDeviceInterfaceListSize(&size, &disks, nullptr, kInterfacesPresent) != kConfigSuccess) {
      return paths;
    }
    list.assign(size + 1, L'\0');
    const DWORD result = functions.cmGetDeviceInterfaceList(&disks, nullptr, list.data(), size, kInterfacesPresent);
    if (result == kConfigSuccess) break;
    if (result != kConfigBufferSmall) return paths;
    list.clear();
  }
  for (const WCHAR* p = list.data(); !list.empty() && *p; p += paths.back().size() + 1) paths.emplace_back(p);
  return paths;
}

}  // namespace

DriveList listDrives(const SystemFunctions& functions) {
  DriveList list;
  for (const std::wstring& path : diskInterfaces(functions)) {
    const Handle handle = openDrive(path);
    if (!handle) continue;
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    if (!DeviceIoControl(handle.get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                         nullptr)) {
      continue;
    }
    list.drives.push_back({static_cast<int>(number.DeviceNumber), utf8(path.c_str()), countersOf(handle.get())});
  }
  if (!list.drives.empty()) {
    list.listedBy = "the disk device interface";
    return list;
  }
  list.listedBy = "\\\\.\\PhysicalDrive0 to 31";
  for (int drive = 0; drive < kDrivesProbed; ++drive) {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    const Handle handle = openDrive(path);
    if (handle) list.drives.push_back({drive, utf8(path.c_str()), countersOf(handle.get())});
  }
  return list;
}

Reply<DiskCounters> readDiskCounters(const std::string& path) {
  const Handle handle = openDrive(wide(path));
  if (!handle) return Reply<DiskCounters>::failed("cannot be opened, " + errorText(GetLastError()));
  return countersOf(handle.get());
}

}  // namespace senscope::windows_monitor
