// The NVIDIA management library's reads of a status pass in a plain loop,
// the limit of the GPU figure:
//   int32_t bench_nvml_open(const char* library)  dlopen it, initialise it,
//                                   take every GPU's handle; the GPU count, or
//                                   -1 (no library), -2 (a function missing),
//                                   -3 (the initialisation or a handle failed)
//   double  bench_nvml_reads(int32_t passes)  nanoseconds of `passes` rounds
//                                   of each GPU's readings: temperature,
//                                   power, graphics and memory clocks,
//                                   utilization, memory, each fan's speed
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "monitor_common/nvml_api.h"

#define BENCH_API extern "C" __attribute__((visibility("default")))

namespace {

namespace nvml = senscope::monitor_common::nvml;

struct Functions {
  nvml::InitFn init = nullptr;
  nvml::CountFn count = nullptr;
  nvml::HandleByIndexFn handle = nullptr;
  nvml::DeviceSelectUnsignedFn temperature = nullptr;
  nvml::DeviceUnsignedFn power = nullptr;
  nvml::DeviceSelectUnsignedFn clock = nullptr;
  nvml::UtilizationFn utilization = nullptr;
  nvml::MemoryFn memory = nullptr;
  nvml::DeviceUnsignedFn fanCount = nullptr;
  nvml::DeviceSelectUnsignedFn fanSpeed = nullptr;
} functions;

struct Gpu {
  nvml::DeviceHandle handle;
  unsigned fans;
};
std::vector<Gpu> gpus;

template <typename Fn>
Fn find(void* library, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(library, name));
}

}  // namespace

BENCH_API std::int32_t bench_nvml_open(const char* path) {
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);  // kept: the figure's process ends soon
  if (!library) return -1;
  functions.init = find<nvml::InitFn>(library, "nvmlInit_v2");
  functions.count = find<nvml::CountFn>(library, "nvmlDeviceGetCount_v2");
  functions.handle = find<nvml::HandleByIndexFn>(library, "nvmlDeviceGetHandleByIndex_v2");
  functions.temperature = find<nvml::DeviceSelectUnsignedFn>(library, "nvmlDeviceGetTemperature");
  functions.power = find<nvml::DeviceUnsignedFn>(library, "nvmlDeviceGetPowerUsage");
  functions.clock = find<nvml::DeviceSelectUnsignedFn>(library, "nvmlDeviceGetClockInfo");
  functions.utilization = find<nvml::UtilizationFn>(library, "nvmlDeviceGetUtilizationRates");
  functions.memory = find<nvml::MemoryFn>(library, "nvmlDeviceGetMemoryInfo");
  functions.fanCount = find<nvml::DeviceUnsignedFn>(library, "nvmlDeviceGetNumFans");
  functions.fanSpeed = find<nvml::DeviceSelectUnsignedFn>(library, "nvmlDeviceGetFanSpeed_v2");
  if (!functions.init || !functions.count || !functions.handle || !functions.temperature || !functions.power ||
      !functions.clock || !functions.utilization || !functions.memory || !functions.fanCount || !functions.fanSpeed) {
    return -2;
  }
  unsigned count = 0;
  if (functions.init() != nvml::kSuccess || functions.count(&count) != nvml::kSuccess) return -3;
  gpus.clear();
  for (unsigned index = 0; index < count; ++index) {
    Gpu gpu{nullptr, 0};
    if (functions.handle(index, &gpu.handle) != nvml::kSuccess) return -3;
    if (functions.fanCount(gpu.handle, &gpu.fans) != nvml::kSuccess) gpu.fans = 0;
    gpus.push_back(gpu);
  }
  return static_cast<std::int32_t>(gpus.size());
}

BENCH_API double bench_nvml_reads(std::int32_t passes) {
  unsigned value = 0;
  nvml::Utilization utilization{};
  nvml::Memory memory{};
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    for (const Gpu& gpu : gpus) {
      functions.temperature(gpu.handle, nvml::kTemperatureGpu, &value);
      functions.power(gpu.handle, &value);
      functions.clock(gpu.handle, nvml::kClockGraphics, &value);
      functions.clock(gpu.handle, nvml::kClockMemory, &value);
      functions.utilization(gpu.handle, &utilization);
      functions.memory(gpu.handle, &memory);
      for (unsigned fan = 0; fan < gpu.fans; ++fan) functions.fanSpeed(gpu.handle, fan, &value);
    }
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}
