#include "status_pass.h"

#include <array>
#include <cstring>
#include <string_view>

#include "fixed_text.h"
#include "monitor_library.h"
#include "reading_record.h"
#include "status_document.h"
#include "status_pass_rules.h"

namespace senscope {

namespace {

bool isYesNoUnit(const ReadingRecord& record) {
  return std::memcmp(record.unit, "Yes/No", kUnitComparedBytes) == 0;
}

// Flag readings named like the GPU fan ("GPU Fa", six characters) without the
// yes/no unit are dropped.
bool isDroppedFlagReading(std::string_view label) {
  return label.substr(0, 6) == std::string_view("GPU Fan").substr(0, 6);
}

// How many reading indices a pass reads between calls of its progress.
constexpr std::int32_t kIndicesPerProgress = 32;

// Reads every index and kind of one device into its readings.
DeviceReadings readDevice(const MonitorLibrary::Section& library, std::int32_t device,
                          const std::function<void()>& progress) {
  DeviceReadings readings;
  Guarded<ReadingRecord> guarded;
  ReadingRecord& record = guarded.area;
  for (std::int32_t index = 0; index < kReadingIndices; ++index) {
    if (index % kIndicesPerProgress == kIndicesPerProgress - 1) progress();
    std::memset(&record, 0, sizeof record);
    for (std::int32_t kind = kFirstReadingKind; kind <= kLastReadingKind; ++kind) {
      if (library.reading(kind, device, index, &record) == 0 || record.valid == 0) continue;
      const std::string label = textInArea(record.label, kLabelBytes);
      // A fan reading named by a fan word: keyed "Fan <label>", and it ends its index.
      if (kind == kFanReadingKind && status_rules::fanGetsPrefix(label)) {
        readings.enterNumber(status_rules::fanKey(label), record.value);
        break;  // the rest of this index's kinds are not asked for
      }
      if (kind == kFlagReadingKind) {
        if (isYesNoUnit(record)) {
          // NaN compares unequal to zero, so it reads as "Yes"; both zeros read "No".
          readings.enterFlag(label, record.value != 0.0);
          continue;
        }
        if (isDroppedFlagReading(label)) continue;
      }
      readings.enterNumber(label, record.value);
    }
  }
  return readings;
}

}  // namespace

std::optional<std::string> runStatusPass(MonitorLibrary& library,
                                         ExcludedDevices& excludedDevices,
                                         std::atomic<bool>& devicesScreened,
                                         const std::function<bool()>& mayGoOn,
                                         const std::function<void()>& progress,
                                         CallsInside* calls) {
  std::int32_t count = 0;
  {
    const MonitorLibrary::Section section(library, calls);
    if (!mayGoOn()) return std::nullopt;
    count = section.deviceCount();
  }
  StatusDocument document;
  for (std::int32_t device = 0; device < count; ++device) {
    if (excludedDevices.contains(device)) continue;

    const MonitorLibrary::Section section(library, calls);
    if (!mayGoOn()) return std::nullopt;
    Guarded<std::array<char, kDeviceNameBytes>> guarded;
    std::array<char, kDeviceNameBytes>& area = guarded.area;
    section.refreshDevice(device);
    section.deviceName(device, area.data(), static_cast<std::int32_t>(area.size()));
    const std::string name = textInArea(area.data(), area.size());

    // Devices with a screened name are read once, then skipped.
    if (!devicesScreened.load() && status_rules::screenedOut(name)) excludedDevices.add(device);

    document.enterDevice(name, readDevice(section, device, progress));
  }
  std::string text = document.text();
  devicesScreened.store(true);
  return text;
}

}  // namespace senscope
