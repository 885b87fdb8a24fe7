#pragma once
// The seam between the library and Windows: every question the library asks
// the system, answered in plain values. The Windows implementation calls the
// system interfaces; unit tests feed recorded answers through the same seam.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gpu_answers.h"
#include "monitor_common/nvml_session.h"

namespace senscope::windows_monitor {

// An answer, or why there is none (shown in the details text).
template <typename T>
struct Reply {
  std::optional<T> value;
  std::string failure;

  static Reply failed(std::string why) { return Reply{std::nullopt, std::move(why)}; }
};

// Times of one logical processor since boot, in 100 ns units. Kernel time
// includes idle time, as Windows counts it.
struct ProcessorTimes {
  std::uint64_t idle = 0;
  std::uint64_t kernel = 0;
  std::uint64_t user = 0;
};

struct MemoryStatus {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};

// The commit charge and its limit (GetPerformanceInfo), and the page files'
// size and use where the system gives them.
struct CommitStatus {
  std::uint64_t committedBytes = 0;
  std::uint64_t limitBytes = 0;
  std::optional<std::uint64_t> pageFileBytes;
  std::optional<std::uint64_t> pageFileUsedBytes;
};

// A volume as the system lists it: where it is mounted ("C:\", a folder
// for a volume mounted in one), UTF-8, and whether it is a network drive.
struct VolumeEntry {
  std::string root;
  bool remote = false;
};
// The space of a volume; a drive without a medium has none.
struct VolumeSpace {
  bool medium = true;
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
};
// One question about a volume's space, which may take very long (a network
// drive that went away holds the call for 30 s or more): it runs on a thread
// of its own and must not refer to the system object that made it, which
// may be gone by the time it returns.
using VolumeQuery = std::function<Reply<VolumeSpace>()>;

// One row of the interface table.
struct InterfaceRow {
  std::uint64_t id = 0;  // the interface's LUID, stable while it exists
  std::string alias;     // UTF-8
  bool up = false;
  bool loopback = false;
  bool filter = false;   // a filter layered on another interface, not an interface of its own
  bool hardware = true;  // a physical adapter, not one made by software
  std::uint32_t type = 6;  // the IANA interface type (6 Ethernet, 71 Wi-Fi, 23 PPP, ...)
  std::string description;  // UTF-8, the driver's name for it
  std::uint64_t receivedBytes = 0;
  std::uint64_t sentBytes = 0;
};

// The performance counters of one physical drive; times in 100 ns units.
struct DiskCounters {
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  std::uint64_t idleTime = 0;
  std::uint64_t queryTime = 0;
};

// A physical drive whose counters could, or could not, be read: its disk
// number and the path it opens under (the disk interface's path where the
// system lists them, which names this drive and no other that later takes
// its number).
struct DriveProbe {
  int number = 0;
  std::string path;
  Reply<DiskCounters> counters;
};
struct DriveList {
  std::vector<DriveProbe> drives;
  std::string listedBy;  // how they were found, for the details text
};

// GetSystemPowerStatus's answer, and CallNtPowerInformation's battery
// state where it gave one.
struct BatteryState {
  bool present = false;
  bool charging = false;
  std::uint32_t maxCapacity = 0;        // mWh
  std::uint32_t remainingCapacity = 0;  // mWh
  std::uint32_t rate = 0;               // mW as a signed 32-bit value, 0x80000000 when unknown
};
struct PowerAnswer {
  std::uint8_t acLineStatus = 255;  // 0 offline, 1 online, 255 unknown
  std::uint8_t batteryFlag = 255;   // 8 charging, 128 no battery, 255 unknown
  std::uint8_t batteryLifePercent = 255;
  std::optional<BatteryState> battery;
};

// One instance of the thermal-zone counters.
struct ThermalZone {
  std::string instance;  // UTF-8, "\_TZ.CPUZ"
  double kelvin = 0;
};

struct SystemFacts {
  std::string windowsVersion;  // "10.0.19045 (Windows 10 Pro 22H2)"
  std::string processorName;   // empty when unknown
};

class SystemSource {
 public:
  virtual ~SystemSource() = default;

  // Seconds on a monotonic clock; only differences matter.
  virtual double monotonicSeconds() = 0;
  // Waits that long on the same clock.
  virtual void sleepFor(double seconds) = 0;
  virtual SystemFacts facts() = 0;
  virtual Reply<std::vector<ProcessorTimes>> processorTimes() = 0;
  // The clock each logical processor runs at now, in MHz, from the
  // Processor Information counters (Processor Frequency times % Processor
  // Performance); 0 for a processor the counters have no value for yet.
  // Fails where the counters are missing.
  virtual Reply<std::vector<double>> liveClocks(std::size_t processors) = 0;
  // Each logical processor's CurrentMhz from the power information, which
  // many systems leave at the maximum.
  virtual Reply<std::vector<double>> processorClocks(std::size_t processors) = 0;
  virtual Reply<MemoryStatus> memory() = 0;
  virtual Reply<CommitStatus> commit() = 0;
  // The fixed, removable and network volumes with a mount point.
  virtual Reply<std::vector<VolumeEntry>> volumes() = 0;
  virtual VolumeQuery volumeSpace(const std::string& root) = 0;
  virtual Reply<std::vector<InterfaceRow>> interfaces() = 0;
  // Every physical drive the system has that opens, with its counters or
  // why they failed.
  virtual DriveList drives() = 0;
  virtual Reply<DiskCounters> diskCounters(const std::string& path) = 0;
  virtual Reply<PowerAnswer> power() = 0;
  virtual Reply<std::vector<ThermalZone>> thermalZones() = 0;
  // The GPU counters as of now, collected at most once a second by the
  // caller; a system that has none says why.
  virtual Reply<GpuCounterAnswer> gpuCounters() { return Reply<GpuCounterAnswer>::failed("not read on this system"); }
  // The NVIDIA management library's session, where the system has one.
  virtual monitor_common::NvmlSession* nvmlSession() { return nullptr; }
};

}  // namespace senscope::windows_monitor
