#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reading_record.h"

namespace fuzz {

// The monitoring library as the fuzz targets script it. fake_monitor.cc
// stands in for the system loader (senscope::platform), so MonitorLibrary
// binds these functions as it would bind the real library's entry points.
// Each target sets the handlers it needs before a run; unset ones do
// nothing and report nothing.
struct FakeMonitor {
  std::function<void(char* area, std::int32_t* size)> detailsText;
  std::function<std::int32_t()> deviceCount;
  std::function<void(std::int32_t device)> refreshDevice;
  std::function<void(std::int32_t device, char* area, std::int32_t size)> deviceName;
  std::function<std::int32_t(std::int32_t kind, std::int32_t device, std::int32_t index,
                             senscope::ReadingRecord* record)>
      reading;
};

// The one fake every bound entry point calls into.
FakeMonitor& fakeMonitor();

// Binds MonitorLibrary to the fake and opens it.
void bindFakeMonitor();

}  // namespace fuzz
