#pragma once
// Each source looks for its devices under the root folder at every scan (at
// open, and whenever the census of devices changes), adds them to the
// scan's registry, and notes what it found and did not find.
#include <memory>
#include <optional>
#include <string>

#include "counter_window.h"
#include "pass_sources.h"
#include "registry.h"
#include "root_folder.h"
#include "scan_texts.h"
#include "slow_files.h"

namespace senscope::linux_monitor {

struct ScanContext {
  const RootFolder& root;
  std::shared_ptr<PassSources> sources;  // shared by every scan of one open library
  WindowClaims& windows;
  std::shared_ptr<SlowFiles> slowFiles;              // shared by every scan of one open library
  std::vector<std::shared_ptr<FileSlot>>& freshSlots;  // files this scan is the first to read
  ScanTexts& texts;  // names and facts, read within the slow-file budget
};

void addHwmonChips(const ScanContext& scan, Registry& registry);
void addProcessor(const ScanContext& scan, Registry& registry);
void addMemory(const ScanContext& scan, Registry& registry);
void addThermalZones(const ScanContext& scan, Registry& registry);
void addPowerSupplies(const ScanContext& scan, Registry& registry);
void addDisks(const ScanContext& scan, Registry& registry);
void addNetworkInterfaces(const ScanContext& scan, Registry& registry);
void addSystem(const ScanContext& scan, Registry& registry);
void addFilesystems(const ScanContext& scan, Registry& registry);
void addCgroupLimits(const ScanContext& scan, Registry& registry);
void addRapl(const ScanContext& scan, Registry& registry);

// The mount points the filesystems source finds, for the census.
std::string filesystemsCensus(const RootFolder& root);

// Every device of the machine under the root, with the details text's facts.
std::unique_ptr<Registry> scanDevices(const ScanContext& scan);

// The names of what the scans look for (class folder entries, and the
// processors, disks and interfaces that procfs lists): when it changes, a
// device came or went.
struct DeviceCensus {
  std::string folders;  // class folder entries, and each chip's channel files
  // What /proc/stat, /proc/diskstats and /proc/net/dev list; nothing for a
  // source that has not answered in time, which keeps what the census before
  // had (so a source that hangs does not drop its devices).
  std::optional<std::string> processors, disks, interfaces;
  // What a scan takes from /proc/meminfo and /proc/cpuinfo (memory, swap,
  // the CPU's model and clocks), read only until each has answered: a
  // source that hung at open is found once it answers.
  std::optional<std::string> memory, cpuInfo;

  void keepUnanswered(const DeviceCensus& before);
  bool operator==(const DeviceCensus& other) const {
    return folders == other.folders && processors == other.processors && disks == other.disks &&
           interfaces == other.interfaces && memory == other.memory && cpuInfo == other.cpuInfo;
  }
  bool operator!=(const DeviceCensus& other) const { return !(*this == other); }
};
// `before`: the census before, whose answered facts are kept.
DeviceCensus deviceCensus(const RootFolder& root, PassSources& sources, const DeviceCensus* before = nullptr);

}  // namespace senscope::linux_monitor
