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

// Never destroyed: some hosts end the process (exit() and its static
// destructors) while pool threads are still inside a pass, which must not
// find the gate's lock and queue gone under it.
MonitorLibrary& MonitorLibrary::process() {
  static MonitorLibrary* const library = new MonitorLibrary();
  return *library;
}

void MonitorLibrary::Exclusive::bindFrom(platform::LibraryHandle module) {
  MonitorLibrary& l = library_;
  bindEntry(l.OpenMonitor, module, 564);
  bindEntry(l.CloseMonitor, module, 712);
  bindEntry(l.GetDetailsText, module, 945);
  bindEntry(l.GetDeviceCount, module, 397);
  bindEntry(l.RefreshDevice, module, 268);
  bindEntry(l.GetDeviceName, module, 538);
  bindEntry(l.GetReading, module, 871);
  l.boundModule_ = module;
}

bool MonitorLibrary::Exclusive::bound() const {
  const MonitorLibrary& l = library_;
  return entry(l.OpenMonitor) && entry(l.CloseMonitor) && entry(l.GetDeviceCount) &&
         entry(l.RefreshDevice) && entry(l.GetDeviceName) && entry(l.GetReading);
}

bool MonitorLibrary::Exclusive::bind() {
  if (platform::LibraryHandle module = platform::loadMonitorLibrary()) bindFrom(module);
  return bound();
}

bool MonitorLibrary::Exclusive::bind(const platform::NativePath& file) {
  platform::LibraryHandle module = platform::loadMonitorLibrary(file);
  if (module == nullptr) return false;
  // The loader hands back the module it has for a file it loaded before,
  // under whatever path; another module is another library.
  if (library_.boundModule_ != nullptr && module != library_.boundModule_) return false;
  bindFrom(module);
  return bound();
}

// Every call checks its pointer: a later init that loaded a different file
// (after a change of the current directory, say) may have rebound an entry to
// null under an instance that is still initialised.

void MonitorLibrary::Exclusive::close() {
  if (CloseMonitorFn closeMonitor = entry(library_.CloseMonitor)) closeMonitor();
}

bool MonitorLibrary::Exclusive::open(std::uint32_t flags) {
  OpenMonitorFn openMonitor = entry(library_.OpenMonitor);
  return openMonitor && openMonitor(flags) == 0;
}

std::shared_ptr<MonitorLibrary::Ticket> MonitorLibrary::queue(Job job) {
  return gate_.queue([this, job = std::move(job)] {
    Exclusive exclusive(*this);
    job(exclusive);
  });
}

}  // namespace senscope
