#include "monitor_library.h"

#include "platform/dynamic_library.h"

namespace senscope {

namespace {

template <typename Fn>
void bindEntry(std::atomic<Fn>& slot, platform::LibraryHandle library, std::uint16_t ordinal) {
  slot.store(reinterpret_cast<Fn>(platform::findEntryPoint(library, ordinal)),
             std::memory_order_release);
}

template <typename Fn>
Fn entry(const std::atomic<Fn>& slot) {
  return slot.load(std::memory_order_acquire);
}

}  // namespace

MonitorLibrary& MonitorLibrary::process() {
  static MonitorLibrary library;
  return library;
}

bool MonitorLibrary::bind() {
  if (platform::LibraryHandle library = platform::loadMonitorLibrary()) {
    bindEntry(OpenMonitor, library, 564);
    bindEntry(CloseMonitor, library, 712);
    bindEntry(GetDetailsText, library, 945);
    bindEntry(GetDeviceCount, library, 397);
    bindEntry(RefreshDevice, library, 268);
    bindEntry(GetDeviceName, library, 538);
    bindEntry(GetReading, library, 871);
  }
  return entry(OpenMonitor) && entry(CloseMonitor) && entry(GetDeviceCount) &&
         entry(RefreshDevice) && entry(GetDeviceName) && entry(GetReading);
}

// Every call checks its pointer: a later init that loaded a different file
// (after a change of the current directory, say) may have rebound an entry to
// null under an instance that is still initialised. Such a call then does
// nothing, as if the library had nothing to report.

std::int32_t MonitorLibrary::reopen(const std::atomic<std::uint32_t>& flags) {
  LibraryGate::Exclusive alone(gate_);
  if (CloseMonitorFn closeMonitor = entry(CloseMonitor)) closeMonitor();
  OpenMonitorFn openMonitor = entry(OpenMonitor);
  return openMonitor ? openMonitor(flags.load()) : -1;
}

void MonitorLibrary::close() {
  LibraryGate::Exclusive alone(gate_);
  if (CloseMonitorFn closeMonitor = entry(CloseMonitor)) closeMonitor();
}

void MonitorLibrary::detailsText(char* area, std::int32_t* size) {
  LibraryGate::Shared call(gate_);
  if (GetDetailsTextFn getDetailsText = entry(GetDetailsText)) getDetailsText(area, size);
}

std::int32_t MonitorLibrary::deviceCount() {
  LibraryGate::Shared call(gate_);
  GetDeviceCountFn getDeviceCount = entry(GetDeviceCount);
  return getDeviceCount ? getDeviceCount() : 0;
}

void MonitorLibrary::refreshDevice(std::int32_t device) {
  LibraryGate::Shared call(gate_);
  if (RefreshDeviceFn refresh = entry(RefreshDevice)) refresh(device);
}

void MonitorLibrary::deviceName(std::int32_t device, char* area, std::int32_t size) {
  LibraryGate::Shared call(gate_);
  if (GetDeviceNameFn getDeviceName = entry(GetDeviceName)) getDeviceName(device, area, size);
}

std::int32_t MonitorLibrary::reading(std::int32_t kind, std::int32_t device, std::int32_t index,
                                     ReadingRecord* record) {
  LibraryGate::Shared call(gate_);
  GetReadingFn getReading = entry(GetReading);
  return getReading ? getReading(kind, device, index, record) : 0;
}

}  // namespace senscope
