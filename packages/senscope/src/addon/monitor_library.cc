#include "monitor_library.h"

#include "platform/dynamic_library.h"

namespace senscope {

namespace {

template <typename Fn>
void bindEntry(std::atomic<Fn>& slot, platform::LibraryHandle library, std::uint16_t ordinal) {
  slot.store(reinterpret_cast<Fn>(platform::findEntryPoint(library, ordinal)),
             std::memory_order_release);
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
// null under an instance that is still initialised.

std::int32_t MonitorLibrary::reopen(const std::atomic<std::uint32_t>& flags,
                                    const std::function<bool()>& stillWanted) {
  LibraryGate::Exclusive alone(gate_);
  if (CloseMonitorFn closeMonitor = entry(CloseMonitor)) closeMonitor();
  if (!stillWanted()) return -1;
  OpenMonitorFn openMonitor = entry(OpenMonitor);
  return openMonitor ? openMonitor(flags.load()) : -1;
}

bool MonitorLibrary::closeSoon() {
  return gate_.runOrQueue([this] {
    if (CloseMonitorFn closeMonitor = entry(CloseMonitor)) closeMonitor();
  });
}

}  // namespace senscope
