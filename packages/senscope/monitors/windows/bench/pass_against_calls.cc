// A status pass over the Windows library against the same system calls in a
// plain loop, side by side in one process, for bench/figures/windows_library.js.
//
//   windows_library_bench.exe <path of Telvano64.dll> <rounds>
//
// Each round runs every case once, in an order that rotates, each case
// starting at least the library's sample spacing after the one before, so
// that every pass reads the system again: the whole pass, the pass without its
// reading calls, and the plain calls. Prints one JSON line:
// {"devices":N,"pass":[ms...],"refreshes":[ms...],"calls":[ms...]}.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "processor_groups.h"
#include "reading_record.h"
#include "system_functions.h"
// After windows.h, which it needs.
#include <winioctl.h>

using namespace senscope::windows_monitor;

namespace {

using OpenMonitor = std::int32_t (*)(std::uint32_t);
using GetDeviceCount = std::int32_t (*)();
using RefreshDevice = void (*)(std::int32_t);
using GetDeviceName = void (*)(std::int32_t, char*, std::int32_t);
using GetReading = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, senscope::ReadingRecord*);

template <typename Entry>
Entry entry(HMODULE library, int ordinal) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

double milliseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Library {
  GetDeviceCount count;
  RefreshDevice refresh;
  GetDeviceName name;
  GetReading reading;

  // The pass without its reading calls: what it asks of the system.
  int refreshes() const {
    const int devices = count();
    for (int device = 0; device < devices; ++device) {
      char area[senscope::kDeviceNameBytes];
      refresh(device);
      name(device, area, sizeof area);
    }
    return devices;
  }

  // What the addon's status pass calls: every device, every index and kind.
  int pass() const {
    int found = 0;
    const int devices = count();
    for (int device = 0; device < devices; ++device) {
      char area[senscope::kDeviceNameBytes];
      refresh(device);
      name(device, area, sizeof area);
      // The record is cleared once per index, as the addon does.
      senscope::ReadingRecord record;
      for (int index = 0; index < senscope::kReadingIndices; ++index) {
        std::memset(&record, 0, sizeof record);
        for (int kind = 1; kind <= 8; ++kind) found += reading(kind, device, index, &record);
      }
    }
    return found;
  }
};

// The system calls one pass of the library and one sample of its sampler
// make, each once, with nothing around them: processor times and clocks
// (the Processor Information counters where there are any), memory, the
// commit charge and the page files, the power status and the battery state,
// the interface table, the thermal counters where there are any, the
// counters of each drive that gave them at the start, and the space of each
// fixed volume (which the library asks on threads of its own, once a
// second).
class PlainCalls {
 public:
  PlainCalls() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    processors_.resize(info.dwNumberOfProcessors);
    clocks_.resize(info.dwNumberOfProcessors);
    for (int drive = 0; drive < 32; ++drive) {
      if (const HANDLE h = open(drive); h != INVALID_HANDLE_VALUE) {
        DISK_PERFORMANCE performance;
        DWORD returned;
        if (DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &performance, sizeof performance, &returned, nullptr)) {
          drives_.push_back(drive);
        }
        CloseHandle(h);
      }
    }
    if (f_.pdhOpenQuery && f_.pdhAddEnglishCounter && f_.pdhOpenQuery(nullptr, 0, &query_) == ERROR_SUCCESS &&
        f_.pdhAddEnglishCounter(query_, L"\\Thermal Zone Information(*)\\High Precision Temperature", 0,
                                &counter_) != ERROR_SUCCESS) {
      counter_ = nullptr;
    }
    if (f_.pdhOpenQuery && f_.pdhAddEnglishCounter && f_.pdhOpenQuery(nullptr, 0, &clockQuery_) == ERROR_SUCCESS &&
        (f_.pdhAddEnglishCounter(clockQuery_, L"\\Processor Information(*)\\Processor Frequency", 0, &frequency_) !=
             ERROR_SUCCESS ||
         f_.pdhAddEnglishCounter(clockQuery_, L"\\Processor Information(*)\\% Processor Performance", 0,
                                 &performance_) != ERROR_SUCCESS)) {
      frequency_ = performance_ = nullptr;
    }
    wchar_t letters[4 * 26 + 2] = {};
    GetLogicalDriveStringsW(sizeof letters / sizeof letters[0] - 1, letters);
    for (const wchar_t* root = letters; *root; root += wcslen(root) + 1) {
      if (GetDriveTypeW(root) == DRIVE_FIXED) volumes_.emplace_back(root);
    }
  }

  double run() {
    double sum = 0;
    ULONG length = 0;
    if (f_.ntQuerySystemInformation) {
      f_.ntQuerySystemInformation(kSystemProcessorPerformanceInformation, processors_.data(),
                                  static_cast<ULONG>(processors_.size() * sizeof processors_[0]), &length);
      sum += static_cast<double>(processors_[0].idleTime);
    }
    if (f_.callNtPowerInformation) {
      f_.callNtPowerInformation(kProcessorInformation, nullptr, 0, clocks_.data(),
                                static_cast<ULONG>(clocks_.size() * sizeof clocks_[0]));
      SYSTEM_BATTERY_STATE battery;
      f_.callNtPowerInformation(kSystemBatteryState, nullptr, 0, &battery, sizeof battery);
      sum += clocks_[0].currentMhz + battery.RemainingCapacity;
    }
    if (frequency_ && f_.pdhCollectQueryData(clockQuery_) == ERROR_SUCCESS) {
      formatted(frequency_);
      formatted(performance_);
    }
    if (f_.getPerformanceInfo) {
      PerformanceRecord performance{};
      performance.size = sizeof performance;
      f_.getPerformanceInfo(&performance, sizeof performance);
      sum += static_cast<double>(performance.commitTotal);
    }
    if (f_.ntQuerySystemInformation) {
      unsigned char pageFiles[4096];
      f_.ntQuerySystemInformation(kSystemPageFileInformation, pageFiles, sizeof pageFiles, &length);
    }
    for (const std::wstring& root : volumes_) {
      ULARGE_INTEGER available, total, free;
      if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) sum += static_cast<double>(free.QuadPart);
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    SYSTEM_POWER_STATUS power;
    GetSystemPowerStatus(&power);
    sum += static_cast<double>(memory.ullAvailPhys) + power.BatteryLifePercent;
    if (f_.getIfTable2 && f_.freeMibTable) {
      PMIB_IF_TABLE2 table = nullptr;
      if (f_.getIfTable2(&table) == NO_ERROR) {
        for (ULONG i = 0; i < table->NumEntries; ++i) sum += static_cast<double>(table->Table[i].InOctets);
        f_.freeMibTable(table);
      }
    }
    if (counter_ && f_.pdhCollectQueryData(query_) == ERROR_SUCCESS) formatted(counter_);
    for (int drive : drives_) {
      const HANDLE h = open(drive);
      DISK_PERFORMANCE performance;
      DWORD returned;
      if (DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &performance, sizeof performance, &returned, nullptr)) {
        sum += static_cast<double>(performance.BytesRead.QuadPart);
      }
      CloseHandle(h);
    }
    return sum;
  }

 private:
  // The values of a wildcard counter's instances, as the library asks them.
  void formatted(PDH_HCOUNTER counter) {
    DWORD size = 0, count = 0;
    f_.pdhGetFormattedCounterArray(counter, PDH_FMT_DOUBLE, &size, &count, nullptr);
    std::vector<unsigned char> buffer(size);
    if (size) {
      f_.pdhGetFormattedCounterArray(counter, PDH_FMT_DOUBLE, &size, &count,
                                     reinterpret_cast<PPDH_FMT_COUNTERVALUE_ITEM_W>(buffer.data()));
    }
  }

  static HANDLE open(int drive) {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  SystemFunctions f_;
  std::vector<ProcessorPerformanceRecord> processors_;
  std::vector<ProcessorPowerInformation> clocks_;
  std::vector<int> drives_;
  PDH_HQUERY query_ = nullptr;
  PDH_HCOUNTER counter_ = nullptr;
  PDH_HQUERY clockQuery_ = nullptr;
  PDH_HCOUNTER frequency_ = nullptr, performance_ = nullptr;
  std::vector<std::wstring> volumes_;
};

// Waits until `since` lies more than the library's sample spacing back.
void spaced(double since) {
  while (milliseconds() - since < 60) Sleep(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: windows_library_bench.exe <Telvano64.dll> <rounds>\n");
    return 2;
  }
  const HMODULE module = LoadLibraryA(argv[1]);
  if (!module) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  const auto open = entry<OpenMonitor>(module, 564);
  const Library library{entry<GetDeviceCount>(module, 397), entry<RefreshDevice>(module, 268),
                        entry<GetDeviceName>(module, 538), entry<GetReading>(module, 871)};
  if (!open || !library.count || !library.refresh || !library.name || !library.reading || open(0x80040) != 0) {
    std::fprintf(stderr, "the library did not open\n");
    return 1;
  }
  PlainCalls calls;
  const int rounds = std::atoi(argv[2]);
  // The three cases, each timed once per round in an order that rotates.
  // Every case starts the spacing after the previous one, whichever it was,
  // so that each comes to the system equally rested.
  struct Case {
    std::function<double()> run;
    std::vector<double> samples;
  };
  double sink = 0;
  library.pass();  // rate baselines and the first rescan
  double last = milliseconds();
  Case cases[] = {{[&] { return static_cast<double>(library.pass()); }, {}},
                  {[&] { return static_cast<double>(library.refreshes()); }, {}},
                  {[&] { return calls.run(); }, {}}};
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 3; ++turn) {
      Case& c = cases[(round + turn) % 3];
      spaced(last);
      const double start = milliseconds();
      sink += c.run();
      last = milliseconds();
      c.samples.push_back(last - start);
    }
  }
  const auto list = [](const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
  };
  std::printf("{\"devices\":%d,\"pass\":[%s],\"refreshes\":[%s],\"calls\":[%s],\"sink\":%d}\n", library.count(),
              list(cases[0].samples).c_str(), list(cases[1].samples).c_str(), list(cases[2].samples).c_str(), sink != 0);
  return 0;
}
