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
}

}  // namespace senscope::monitor_common::nvml
