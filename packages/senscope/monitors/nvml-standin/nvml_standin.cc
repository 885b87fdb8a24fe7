// A scripted stand-in for NVIDIA's management library, for tests: it exports
// the documented entry points that the monitoring libraries call, and answers
// them from a scenario file named by SENSCOPE_NVML_SCRIPT, read at each
// nvmlInit_v2. Every member is optional:
//   {"init": 0,                    nvmlInit_v2's result (9: driver not loaded)
//    "driver": "550.54.14",
//    "gpus": [{"name": "...", "uuid": "GPU-...",
//              "temperature": 61, "power": 123456 (mW),
//              "clocks": {"graphics": 1800, "memory": 9501},
//              "utilization": {"gpu": 40, "memory": 12},
//              "memory": {"total": bytes, "used": bytes},
//              "fans": [40, 42],               % each; "fanCount" overrides the count
//              "pci": {"vendor": "0x10de", "device": "0x2504",   numbers, or hex text
//                      "subSystem": "0x397d1462", "bus": 1,
//                      "result": 999},         an answer other than success, if given
//              "unsupported": ["power", ...],  temperature, power, clocks,
//                                              utilization, memory, fans, pci
//              "noPermission": true,           its handle cannot be had
//              "nameFill": true,               its name fills the whole buffer, no zero byte
//              "lostWhen": "/path"}]}          every call answers "GPU is lost" while the file exists
// When SENSCOPE_NVML_CALL_LOG names a file, each nvmlInit_v2 and nvmlShutdown
// is appended to it as a line, so a test can count them.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Return = int;
constexpr Return kSuccess = 0, kUninitialized = 1, kInvalidArgument = 2, kNotSupported = 3, kNoPermission = 4,
                 kInsufficientSize = 7, kGpuIsLost = 15, kUnknown = 999;

struct Gpu {
  nlohmann::json script;
  bool supports(const char* what) const {
    const auto unsupported = script.value("unsupported", nlohmann::json::array());
    return std::find(unsupported.begin(), unsupported.end(), what) == unsupported.end() && script.contains(what);
  }
  bool lost() const {
    const std::string file = script.value("lostWhen", "");
    struct stat info {};
    return !file.empty() && stat(file.c_str(), &info) == 0;
  }
};

std::mutex lock;
nlohmann::json scenario = nlohmann::json::object();
std::vector<Gpu> gpus;
int initialised = 0;

void logCall(const char* name) {
  if (const char* file = std::getenv("SENSCOPE_NVML_CALL_LOG")) {
    if (FILE* out = std::fopen(file, "a")) {
      std::fprintf(out, "%s\n", name);
      std::fclose(out);
    }
  }
}

Return copyText(const std::string& text, char* buffer, unsigned length, bool fill = false) {
  if (!buffer) return kInvalidArgument;
  if (fill) {  // a hostile answer: the whole buffer, no zero byte
    std::memset(buffer, 'N', length);
    return kSuccess;
  }
  if (text.size() + 1 > length) return kInsufficientSize;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return kSuccess;
}

// The GPU behind a handle, with the answer for a call on it that needs
// `what` (nullptr: nothing beyond the device).
const Gpu* gpuOf(void* handle, const char* what, Return& result) {
  const auto index = reinterpret_cast<std::uintptr_t>(handle);
  if (initialised == 0) {
    result = kUninitialized;
  } else if (index == 0 || index > gpus.size()) {
    result = kInvalidArgument;
  } else if (gpus[index - 1].lost()) {
    result = kGpuIsLost;
  } else if (what && !gpus[index - 1].supports(what)) {
    result = kNotSupported;
  } else {
    result = kSuccess;
    return &gpus[index - 1];
  }
  return nullptr;
}

unsigned number(const nlohmann::json& value) {
  return value.is_number() ? value.get<unsigned>() : 0;
}

// A number, or its text in hex ("0x10de") as PCI ids are written.
unsigned idNumber(const nlohmann::json& value) {
  if (value.is_string()) return static_cast<unsigned>(std::strtoul(value.get<std::string>().c_str(), nullptr, 16));
  return number(value);
}

// The PCI information's fields both entry points fill alike: the bus id
// first (16 bytes in both), then the numbers.
struct PciCommon {
  char busId[16];
  unsigned domain, bus, device, pciDeviceId, pciSubSystemId;
};
struct PciInfoV1 {  // nvmlDeviceGetPciInfo
  PciCommon common;
  unsigned reserved[4];
};
struct PciInfoV3 {  // nvmlDeviceGetPciInfo_v3
  PciCommon common;
  char busId[32];
};

Return pciInfo(void* handle, PciCommon& common, char* longBusId, std::size_t longSize) {
  Return result;
  const Gpu* gpu = gpuOf(handle, "pci", result);
  if (!gpu) return result;
  const auto& pci = gpu->script["pci"];
  if (!pci.is_object()) return kNotSupported;
  if (const Return scripted = pci.value("result", kSuccess); scripted != kSuccess) return scripted;
  common.domain = 0;
  common.bus = idNumber(pci.value("bus", nlohmann::json(1)));
  common.device = 0;
  common.pciDeviceId = idNumber(pci.value("device", nlohmann::json())) << 16 | (idNumber(pci.value("vendor", nlohmann::json())) & 0xffffu);
  common.pciSubSystemId = idNumber(pci.value("subSystem", nlohmann::json()));
  std::snprintf(common.busId, sizeof common.busId, "0000:%02x:00.0", common.bus & 0xffu);
  if (longBusId) std::snprintf(longBusId, longSize, "00000000:%02x:00.0", common.bus & 0xffu);
  return kSuccess;
}

}  // namespace

STANDIN_EXPORT Return nvmlInit_v2() {
  std::lock_guard<std::mutex> guard(lock);
  logCall("nvmlInit_v2");
  nlohmann::json script = nlohmann::json::object();
  if (const char* file = std::getenv("SENSCOPE_NVML_SCRIPT")) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    script = nlohmann::json::parse(text.str(), nullptr, false);
    if (script.is_discarded() || !script.is_object()) return kUnknown;
  }
  const Return result = script.value("init", 0);
  if (result != kSuccess) return result;
  scenario = script;
  if (initialised++ == 0) {
    gpus.clear();
    for (const auto& gpu : scenario.value("gpus", nlohmann::json::array())) gpus.push_back({gpu});
  }
  return kSuccess;
}

STANDIN_EXPORT Return nvmlShutdown() {
  std::lock_guard<std::mutex> guard(lock);
  logCall("nvmlShutdown");
  if (initialised == 0) return kUninitialized;
  --initialised;
  return kSuccess;
}

STANDIN_EXPORT Return nvmlSystemGetDriverVersion(char* version, unsigned length) {
  std::lock_guard<std::mutex> guard(lock);
  if (initialised == 0) return kUninitialized;
  return copyText(scenario.value("driver", "0.0"), version, length);
}

STANDIN_EXPORT Return nvmlDeviceGetCount_v2(unsigned* count) {
  std::lock_guard<std::mutex> guard(lock);
  if (initialised == 0) return kUninitialized;
  if (!count) return kInvalidArgument;
  *count = static_cast<unsigned>(gpus.size());
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetHandleByIndex_v2(unsigned index, void** handle) {
  std::lock_guard<std::mutex> guard(lock);
  if (initialised == 0) return kUninitialized;
  if (!handle || index >= gpus.size()) return kInvalidArgument;
  if (gpus[index].script.value("noPermission", false)) return kNoPermission;
  if (gpus[index].lost()) return kGpuIsLost;
  *handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index) + 1);
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetName(void* handle, char* name, unsigned length) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, nullptr, result);
  if (!gpu) return result;
  return copyText(gpu->script.value("name", "NVIDIA Stand-in"), name, length, gpu->script.value("nameFill", false));
}

STANDIN_EXPORT Return nvmlDeviceGetUUID(void* handle, char* uuid, unsigned length) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "uuid", result);
  return gpu ? copyText(gpu->script.value("uuid", ""), uuid, length) : result;
}

STANDIN_EXPORT Return nvmlDeviceGetTemperature(void* handle, unsigned sensor, unsigned* value) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "temperature", result);
  if (!gpu) return result;
  if (sensor != 0 || !value) return kInvalidArgument;
  *value = number(gpu->script["temperature"]);
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetPowerUsage(void* handle, unsigned* milliwatts) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "power", result);
  if (!gpu) return result;
  if (!milliwatts) return kInvalidArgument;
  *milliwatts = number(gpu->script["power"]);
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetClockInfo(void* handle, unsigned type, unsigned* mhz) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "clocks", result);
  if (!gpu) return result;
  if (!mhz) return kInvalidArgument;
  const char* name = type == 0 ? "graphics" : type == 1 ? "sm" : type == 2 ? "memory" : "video";
  const auto& clocks = gpu->script["clocks"];
  if (!clocks.is_object() || !clocks.contains(name)) return kNotSupported;
  *mhz = number(clocks[name]);
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetUtilizationRates(void* handle, unsigned* rates /* {gpu, memory} */) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "utilization", result);
  if (!gpu) return result;
  if (!rates) return kInvalidArgument;
  const auto& utilization = gpu->script["utilization"];
  rates[0] = number(utilization.value("gpu", nlohmann::json()));
  rates[1] = number(utilization.value("memory", nlohmann::json()));
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetMemoryInfo(void* handle, unsigned long long* memory /* {total, free, used} */) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "memory", result);
  if (!gpu) return result;
  if (!memory) return kInvalidArgument;
  const auto& sizes = gpu->script["memory"];
  const auto total = sizes.value("total", 0ULL);
  const auto used = sizes.value("used", 0ULL);
  memory[0] = total;
  memory[1] = total > used ? total - used : 0;
  memory[2] = used;
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetNumFans(void* handle, unsigned* count) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "fans", result);
  if (!gpu) return result;
  if (!count) return kInvalidArgument;
  *count = gpu->script.value("fanCount", static_cast<unsigned>(gpu->script["fans"].size()));
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetFanSpeed_v2(void* handle, unsigned fan, unsigned* percent) {
  std::lock_guard<std::mutex> guard(lock);
  Return result;
  const Gpu* gpu = gpuOf(handle, "fans", result);
  if (!gpu) return result;
  const auto& fans = gpu->script["fans"];
  if (!percent || fan >= fans.size()) return kInvalidArgument;
  *percent = number(fans[fan]);
  return kSuccess;
}

STANDIN_EXPORT Return nvmlDeviceGetPciInfo_v3(void* handle, PciInfoV3* info) {
  std::lock_guard<std::mutex> guard(lock);
  if (!info) return kInvalidArgument;
  return pciInfo(handle, info->common, info->busId, sizeof info->busId);
}

STANDIN_EXPORT Return nvmlDeviceGetPciInfo(void* handle, PciInfoV1* info) {
  std::lock_guard<std::mutex> guard(lock);
  if (!info) return kInvalidArgument;
  return pciInfo(handle, info->common, nullptr, 0);
}
