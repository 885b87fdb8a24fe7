#pragma once
// Functions the library finds at run time, in DLLs of Windows' own System32
// folder only: a system that lacks one loses only the readings it gives (a
// static import of a missing function would end the process at its first
// call). Layouts that mingw-w64's headers lack are declared here from the
// interfaces' documentation.
// winsock2.h before windows.h, which would bring the old winsock otherwise;
// iphlpapi.h brings the interface table types.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <pdh.h>

#include <string>

namespace senscope::windows_monitor {

// A DLL loaded from System32, freed with the object.
class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name) : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~SystemLibrary() {
    if (module_) FreeLibrary(module_);
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  // The function `name`, or null when the DLL or the function is absent.
  template <typename Function>
  Function* function(const char* name) const {
    return module_ ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_;
};

// CallNtPowerInformation's information levels and the processor record.
enum PowerInformationLevel : int { kSystemBatteryState = 5, kProcessorInformation = 11 };
struct ProcessorPowerInformation {
  ULONG number;
  ULONG maxMhz;
  ULONG currentMhz;
  ULONG mhzLimit;
  ULONG maxIdleState;
  ULONG currentIdleState;
};
// NtQuerySystemInformation's class of per-processor times (its record is
// ProcessorPerformanceRecord); with NtQuerySystemInformationEx the input is
// the group's number as a USHORT.
constexpr ULONG kSystemProcessorPerformanceInformation = 8;
// NtQuerySystemInformation's class of page files, a chain of records whose
// sizes are in pages.
constexpr ULONG kSystemPageFileInformation = 18;
struct PageFileRecord {
  ULONG nextEntryOffset;
  ULONG totalSize;
  ULONG totalInUse;
  ULONG peakUsage;
  USHORT nameLength;
  USHORT nameCapacity;
  WCHAR* name;
};
// GetPerformanceInfo's record (counts of pages, and the page size).
struct PerformanceRecord {
  DWORD size;
  SIZE_T commitTotal;
  SIZE_T commitLimit;
  SIZE_T commitPeak;
  SIZE_T physicalTotal;
  SIZE_T physicalAvailable;
  SIZE_T systemCache;
  SIZE_T kernelTotal;
  SIZE_T kernelPaged;
  SIZE_T kernelNonpaged;
  SIZE_T pageSize;
  DWORD handleCount;
  DWORD processCount;
  DWORD threadCount;
};
using GetPerformanceInfoFunction = BOOL WINAPI(PerformanceRecord*, DWORD);

struct VersionInformation {  // RTL_OSVERSIONINFOW
  ULONG size;
  ULONG major;
  ULONG minor;
  ULONG build;
  ULONG platform;
  WCHAR servicePack[128];
};

using NtQuerySystemInformationFunction = LONG WINAPI(ULONG, PVOID, ULONG, PULONG);
using NtQuerySystemInformationExFunction = LONG WINAPI(ULONG, PVOID, ULONG, PVOID, ULONG, PULONG);
using RtlGetVersionFunction = LONG WINAPI(VersionInformation*);
using CallNtPowerInformationFunction = LONG WINAPI(int, PVOID, ULONG, PVOID, ULONG);
using GetIfTable2Function = DWORD WINAPI(PMIB_IF_TABLE2*);
using FreeMibTableFunction = VOID WINAPI(PVOID);
using PdhOpenQueryFunction = PDH_STATUS WINAPI(LPCWSTR, DWORD_PTR, PDH_HQUERY*);
using PdhAddEnglishCounterFunction = PDH_STATUS WINAPI(PDH_HQUERY, LPCWSTR, DWORD_PTR, PDH_HCOUNTER*);
using PdhCollectQueryDataFunction = PDH_STATUS WINAPI(PDH_HQUERY);
using PdhGetFormattedCounterArrayFunction = PDH_STATUS WINAPI(PDH_HCOUNTER, DWORD, LPDWORD, LPDWORD,
                                                               PPDH_FMT_COUNTERVALUE_ITEM_W);
using PdhCloseQueryFunction = PDH_STATUS WINAPI(PDH_HQUERY);
// cfgmgr32's lists of device interfaces: a size in characters, then the
// paths as a list of texts ended by an empty one. 0 is success, 0x1A a list
// that grew since its size was asked.
using CmGetDeviceInterfaceListSizeFunction = DWORD WINAPI(ULONG*, GUID*, WCHAR*, ULONG);
using CmGetDeviceInterfaceListFunction = DWORD WINAPI(GUID*, WCHAR*, WCHAR*, ULONG, ULONG);
constexpr DWORD kConfigSuccess = 0;
constexpr DWORD kConfigBufferSmall = 0x1A;
constexpr ULONG kInterfacesPresent = 0;
// The disk device interface class.
inline GUID diskInterfaceClass() { return GUID{0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}; }

struct SystemFunctions {
  SystemLibrary ntdll{L"ntdll.dll"};
  SystemLibrary kernel32{L"kernel32.dll"};
  SystemLibrary powrprof{L"powrprof.dll"};
  SystemLibrary iphlpapi{L"iphlpapi.dll"};
  SystemLibrary pdh{L"pdh.dll"};
  SystemLibrary cfgmgr32{L"cfgmgr32.dll"};

  NtQuerySystemInformationFunction* ntQuerySystemInformation =
      ntdll.function<NtQuerySystemInformationFunction>("NtQuerySystemInformation");
  NtQuerySystemInformationExFunction* ntQuerySystemInformationEx =
      ntdll.function<NtQuerySystemInformationExFunction>("NtQuerySystemInformationEx");
  GetPerformanceInfoFunction* getPerformanceInfo = kernel32.function<GetPerformanceInfoFunction>("K32GetPerformanceInfo");
  RtlGetVersionFunction* rtlGetVersion = ntdll.function<RtlGetVersionFunction>("RtlGetVersion");
  CallNtPowerInformationFunction* callNtPowerInformation =
      powrprof.function<CallNtPowerInformationFunction>("CallNtPowerInformation");
  GetIfTable2Function* getIfTable2 = iphlpapi.function<GetIfTable2Function>("GetIfTable2");
  FreeMibTableFunction* freeMibTable = iphlpapi.function<FreeMibTableFunction>("FreeMibTable");
  PdhOpenQueryFunction* pdhOpenQuery = pdh.function<PdhOpenQueryFunction>("PdhOpenQueryW");
  PdhAddEnglishCounterFunction* pdhAddEnglishCounter =
      pdh.function<PdhAddEnglishCounterFunction>("PdhAddEnglishCounterW");
  PdhCollectQueryDataFunction* pdhCollectQueryData = pdh.function<PdhCollectQueryDataFunction>("PdhCollectQueryData");
  PdhGetFormattedCounterArrayFunction* pdhGetFormattedCounterArray =
      pdh.function<PdhGetFormattedCounterArrayFunction>("PdhGetFormattedCounterArrayW");
  PdhCloseQueryFunction* pdhCloseQuery = pdh.function<PdhCloseQueryFunction>("PdhCloseQuery");
  CmGetDeviceInterfaceListSizeFunction* cmGetDeviceInterfaceListSize =
      cfgmgr32.function<CmGetDeviceInterfaceListSizeFunction>("CM_Get_Device_Interface_List_SizeW");
  CmGetDeviceInterfaceListFunction* cmGetDeviceInterfaceList =
      cfgmgr32.function<CmGetDeviceInterfaceListFunction>("CM_Get_Device_Interface_ListW");
};

// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string utf8(const wchar_t* text);
// UTF-16 of a UTF-8 text.
std::wstring wide(const std::string& text);
// "error 50", "status 0xC0000BB9": the code of a failed call, for the details text.
std::string errorText(DWORD error);
std::string statusText(LONG status);

}  // namespace senscope::windows_monitor
