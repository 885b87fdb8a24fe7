// The system loader, replaced for the fuzz targets: loading the monitoring
// library gives the fake, whose entry points call the handlers of fakeMonitor().
#include "fake_monitor.h"

#include <cstdlib>
#include <memory>

#include "monitor_library.h"
#include "platform/dynamic_library.h"

namespace fuzz {

FakeMonitor& fakeMonitor() {
  static FakeMonitor fake;
  return fake;
}

namespace {

std::int32_t openMonitor(std::uint32_t) { return 0; }
void closeMonitor() {}
void detailsText(char* area, std::int32_t* size) {
  if (fakeMonitor().detailsText) fakeMonitor().detailsText(area, size);
}
std::int32_t deviceCount() {
  return fakeMonitor().deviceCount ? fakeMonitor().deviceCount() : 0;
}
void refreshDevice(std::int32_t device) {
  if (fakeMonitor().refreshDevice) fakeMonitor().refreshDevice(device);
}
void deviceName(std::int32_t device, char* area, std::int32_t size) {
  if (fakeMonitor().deviceName) fakeMonitor().deviceName(device, area, size);
}
std::int32_t reading(std::int32_t kind, std::int32_t device, std::int32_t index,
                     senscope::ReadingRecord* record) {
  return fakeMonitor().reading ? fakeMonitor().reading(kind, device, index, record) : 0;
}

template <typename Fn>
senscope::platform::EntryPoint entry(Fn fn) {
  return reinterpret_cast<senscope::platform::EntryPoint>(fn);
}

}  // namespace

void bindFakeMonitor() {
  senscope::MonitorLibrary& library = senscope::MonitorLibrary::process();
  bool opened = false;
  library.waitFor(*library.queue([&opened](senscope::MonitorLibrary::Exclusive& exclusive) {
    opened = exclusive.bind() && exclusive.open(0);
  }));
  if (!opened) std::abort();
}

}  // namespace fuzz

namespace senscope::platform {

LibraryHandle loadMonitorLibrary() {
  static int handle;
  return &handle;
}

LibraryHandle loadMonitorLibrary(const NativePath&) {
  return nullptr;
}

EntryPoint findEntryPoint(LibraryHandle, std::uint16_t ordinal) {
  switch (ordinal) {
    case 564: return fuzz::entry(&fuzz::openMonitor);
    case 712: return fuzz::entry(&fuzz::closeMonitor);
    case 945: return fuzz::entry(&fuzz::detailsText);
    case 397: return fuzz::entry(&fuzz::deviceCount);
    case 268: return fuzz::entry(&fuzz::refreshDevice);
    case 538: return fuzz::entry(&fuzz::deviceName);
    case 871: return fuzz::entry(&fuzz::reading);
    default: return nullptr;
  }
}

}  // namespace senscope::platform
