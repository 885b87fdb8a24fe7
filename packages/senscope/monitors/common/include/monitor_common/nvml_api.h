#pragma once
// The few entry points of NVIDIA's management library that the libraries
// call, declared from its documented interface: every function answers a
// return code (0 for success), devices are opaque handles, and the structs
// below have the documented field order.
#include <cstdint>

namespace senscope::monitor_common::nvml {

using Return = int;
using DeviceHandle = void*;

enum : Return {
  kSuccess = 0,
  kUninitialized = 1,
  kInvalidArgument = 2,
  kNotSupported = 3,
  kNoPermission = 4,
  kNotFound = 6,
  kInsufficientSize = 7,
  kDriverNotLoaded = 9,
  kLibraryNotFound = 12,
  kFunctionNotFound = 13,
  kGpuIsLost = 15,
  kUnknown = 999,
};

enum : unsigned { kTemperatureGpu = 0 };
enum : unsigned { kClockGraphics = 0, kClockSm = 1, kClockMemory = 2 };

constexpr unsigned kNameBufferSize = 96;
constexpr unsigned kTextBufferSize = 80;  // UUIDs and the driver version

struct Utilization {
  unsigned gpu;     // %
  unsigned memory;  // % of the time the memory was read or written
};

struct Memory {
  unsigned long long total;  // bytes
  unsigned long long free;
  unsigned long long used;
};

// A GPU's place on the PCI bus and its ids, as nvmlDeviceGetPciInfo_v3
// fills it. The older nvmlDeviceGetPciInfo fills a shorter struct whose
// fields up to pciSubSystemId lie at the same offsets (its bus id is the
// 16-byte field first, four reserved words follow), so one buffer of this
// size serves both.
constexpr unsigned kPciBusIdLegacySize = 16;
constexpr unsigned kPciBusIdSize = 32;
struct PciInfo {
  char busIdLegacy[kPciBusIdLegacySize];  // "0000:01:00.0"
  unsigned domain;
  unsigned bus;
  unsigned device;
  unsigned pciDeviceId;     // the device id << 16 | the vendor id
  unsigned pciSubSystemId;  // the subsystem's device id << 16 | its vendor id
  char busId[kPciBusIdSize];  // "00000000:01:00.0"
};
static_assert(sizeof(PciInfo) == 68, "the documented size of the PCI information");

#ifdef _WIN32
#define SENSCOPE_NVML_CALL __cdecl
#else
#define SENSCOPE_NVML_CALL
#endif

extern "C" {
using InitFn = Return(SENSCOPE_NVML_CALL*)();
using ShutdownFn = Return(SENSCOPE_NVML_CALL*)();
using TextFn = Return(SENSCOPE_NVML_CALL*)(char*, unsigned);
using CountFn = Return(SENSCOPE_NVML_CALL*)(unsigned*);
using HandleByIndexFn = Return(SENSCOPE_NVML_CALL*)(unsigned, DeviceHandle*);
using DeviceTextFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, char*, unsigned);
using DeviceUnsignedFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, unsigned*);
using DeviceSelectUnsignedFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, unsigned, unsigned*);
using UtilizationFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, Utilization*);
using MemoryFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, Memory*);
using PciInfoFn = Return(SENSCOPE_NVML_CALL*)(DeviceHandle, PciInfo*);
}

}  // namespace senscope::monitor_common::nvml
