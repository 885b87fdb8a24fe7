#pragma once

#include <atomic>
#include <cstdint>

#include "library_gate.h"
#include "reading_record.h"

namespace senscope {

// Signatures of the monitoring library's seven entry points.
using OpenMonitorFn = std::int32_t (*)(std::uint32_t flags);
using CloseMonitorFn = void (*)();
using GetDetailsTextFn = void (*)(char* area, std::int32_t* size);
using GetDeviceCountFn = std::int32_t (*)();
using RefreshDeviceFn = void (*)(std::int32_t device);
using GetDeviceNameFn = void (*)(std::int32_t device, char* area, std::int32_t size);
using GetReadingFn = std::int32_t (*)(std::int32_t kind, std::int32_t device,
                                      std::int32_t index, ReadingRecord* record);

// The process-wide binding of the monitoring library, shared by every
// instance of every environment. The entry points are bound by ordinal when an
// initialisation loads the library, and never cleared: the library is never
// unloaded.
//
// Calls go through the methods below rather than the raw pointers, so that a
// close or open never runs while another thread is inside the library.
class MonitorLibrary {
 public:
  static MonitorLibrary& process();

  // Loads the library and rebinds all seven entry points in ordinal-table
  // order, null for any the library lacks. A failed load leaves the binding as
  // it was. Returns whether the six entries needed to open and read the
  // library are bound (the details entry is optional).
  bool bind();

  // Closes the library, then opens it with the flags the source holds at that
  // moment, as one step that no other call overlaps. Returns OpenMonitor's code.
  std::int32_t reopen(const std::atomic<std::uint32_t>& flags);
  // Closes the library once no other call is inside it.
  void close();

  bool hasDetailsText() const { return GetDetailsText.load(std::memory_order_acquire) != nullptr; }

  // Ordinary calls; any number may run at once on different threads.
  void detailsText(char* area, std::int32_t* size);
  std::int32_t deviceCount();
  void refreshDevice(std::int32_t device);
  void deviceName(std::int32_t device, char* area, std::int32_t size);
  std::int32_t reading(std::int32_t kind, std::int32_t device, std::int32_t index,
                       ReadingRecord* record);

  std::atomic<OpenMonitorFn> OpenMonitor{nullptr};
  std::atomic<CloseMonitorFn> CloseMonitor{nullptr};
  std::atomic<GetDetailsTextFn> GetDetailsText{nullptr};
  std::atomic<GetDeviceCountFn> GetDeviceCount{nullptr};
  std::atomic<RefreshDeviceFn> RefreshDevice{nullptr};
  std::atomic<GetDeviceNameFn> GetDeviceName{nullptr};
  std::atomic<GetReadingFn> GetReading{nullptr};

 private:
  MonitorLibrary() = default;

  LibraryGate gate_;
};

}  // namespace senscope
