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

void MonitorLibrary::close() {
  if (CloseMonitorFn closeMonitor = entry(CloseMonitor)) closeMonitor();
}

void MonitorLibrary::open(LibraryUser& user, std::uint64_t deInitsBefore) {
  if (!user.stillWanted(deInitsBefore)) return;  // the deInit's release follows
  if (!bind()) {
    setShare(user, false);
    user.storeOutcome(false, deInitsBefore);
    return;
  }
  close();
  OpenMonitorFn openMonitor = entry(OpenMonitor);
  const bool opened = openMonitor && openMonitor(user.openFlags.load()) == 0;
  // Even when a deInit came during the open, the share is taken: that
  // deInit's release comes next and gives it up.
  setShare(user, opened);
  user.storeOutcome(opened, deInitsBefore);
}

bool MonitorLibrary::setShare(LibraryUser& user, bool holds) {
  std::lock_guard<std::mutex> lock(sharesMutex_);
  if (user.holdsShare_ == holds) return false;
  user.holdsShare_ = holds;
  shares_ += holds ? 1 : -1;
  return shares_ == 0;
}

std::shared_ptr<MonitorLibrary::Ticket> MonitorLibrary::queueOpen(std::shared_ptr<LibraryUser> user,
                                                                  std::uint64_t deInitsBefore) {
  return gate_.queue([this, user = std::move(user), deInitsBefore] { open(*user, deInitsBefore); });
}

std::shared_ptr<MonitorLibrary::Ticket> MonitorLibrary::queueRelease(std::shared_ptr<LibraryUser> user) {
  return gate_.queue([this, user = std::move(user)] {
    if (setShare(*user, false)) close();
  });
}

void MonitorLibrary::dropShare(LibraryUser& user) {
  setShare(user, false);
}

}  // namespace senscope
