// Volumes: each volume the system lists (FindFirstVolumeW) at each of its
// mount points, fixed and removable ones, and the drive letters (network
// drives among them); their space from GetDiskFreeSpaceExW, asked on a thread of
// its own (a network drive that went away holds the call for 30 s or more).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

struct VolumeSearchCloser {
  void operator()(HANDLE search) const { FindVolumeClose(search); }
};

// The texts of a list ended by an empty one.
std::vector<std::wstring> texts(const std::vector<wchar_t>& list) {
  std::vector<std::wstring> out;
  for (std::size_t at = 0; at < list.size() && list[at];) {
    out.emplace_back(&list[at]);
    at += out.back().size() + 1;
  }
  return out;
}

std::vector<std::wstring> mountPoints(const wchar_t* volume) {
  std::vector<wchar_t> list(MAX_PATH + 1, L'\0');
  DWORD length = 0;
  if (!GetVolumePathNamesForVolumeNameW(volume, list.data(), static_cast<DWORD>(list.size()), &length)) {
    if (GetLastError() != ERROR_MORE_DATA) return {};
    list.assign(length + 1, L'\0');
    if (!GetVolumePathNamesForVolumeNameW(volume, list.data(), static_cast<DWORD>(list.size()), &length)) return {};
  }
  return texts(list);
}

}  // namespace

Reply<std::vector<VolumeEntry>> listVolumes() {
  std::vector<VolumeEntry> volumes;
  std::set<std::wstring> seen;
  wchar_t name[MAX_PATH + 1];
  const HANDLE first = FindFirstVolumeW(name, MAX_PATH);
  if (first != INVALID_HANDLE_VALUE) {
    const std::unique_ptr<void, VolumeSearchCloser> search(first);
    do {
      const UINT type = GetDriveTypeW(name);
      if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
      for (const std::wstring& root : mountPoints(name)) {
        if (seen.insert(root).second) volumes.push_back({utf8(root.c_str()), false});
      }
    } while (FindNextVolumeW(search.get(), name, MAX_PATH));
  }
  // Network drives are drive letters without a volume of this system; the
  // letters also give the fixed and removable drives whose volume did not
  // name them (wine lists no mount point for its volumes).
  std::vector<wchar_t> letters(4 * 26 + 2, L'\0');
  if (GetLogicalDriveStringsW(static_cast<DWORD>(letters.size()), letters.data()) > 0) {
    for (const std::wstring& root : texts(letters)) {
      const UINT type = GetDriveTypeW(root.c_str());
      if ((type == DRIVE_REMOTE || type == DRIVE_FIXED || type == DRIVE_REMOVABLE) && seen.insert(root).second) {
        volumes.push_back({utf8(root.c_str()), type == DRIVE_REMOTE});
      }
    }
  }
  return {std::move(volumes), {}};
}

VolumeQuery volumeSpaceQuery(const std::string& root) {
  return [path = wide(root)]() -> Reply<VolumeSpace> {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NOT_READY) return {VolumeSpace{false, 0, 0}, {}};
      return Reply<VolumeSpace>::failed(errorText(error));
    }
    return {VolumeSpace{true, total.QuadPart, free.QuadPart}, {}};
  };
}

}  // namespace senscope::windows_monitor
