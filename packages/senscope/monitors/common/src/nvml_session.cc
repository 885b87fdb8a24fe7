/*
 * Finds NVIDIA GPUs and reads them through a driver library loaded at run time. The first gpus()
 * call starts initialise() on a detached thread; that thread publishes the phase and the function
 * table under the lock, and later scans and samples copy the table's pointer and call the driver
 * with the lock released. A scan probes each GPU once and sets a flag for what answered, and
 * sample() asks only for what is flagged. Losses met while sampling go into a list that census()
 * turns into text, which is how a rescan learns of them.
 */
#include "monitor_common/nvml_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace senscope::monitor_common {

using namespace nvml;

// The driver's entry points, null where the library does not export them. Filled by initialise()
// alone and shared as const afterwards, so calls need no lock to read it.
struct NvmlSession::Functions {
  ShutdownFn shutdown = nullptr;
  TextFn driverVersion = nullptr;
  CountFn count = nullptr;
  HandleByIndexFn handleByIndex = nullptr;
  DeviceTextFn name = nullptr;
  DeviceTextFn uuid = nullptr;
  PciInfoFn pciInfo = nullptr;  // the _v3 entry point, else the older one
  DeviceSelectUnsignedFn temperature = nullptr;
  DeviceUnsignedFn power = nullptr;
  DeviceSelectUnsignedFn clock = nullptr;
  UtilizationFn utilization = nullptr;
  MemoryFn memory = nullptr;
  DeviceUnsignedFn fanCount = nullptr;
  DeviceSelectUnsignedFn fanSpeed = nullptr;  // per fan
  DeviceUnsignedFn singleFanSpeed = nullptr;  // drivers without per-fan speeds
};

namespace {

// More fans than any card has are taken as a wrong answer and cut.
constexpr unsigned kMostFans = 8;
constexpr double kBytesPerGiB = 1073741824.0;

template <typename Fn>
Fn find(const SharedLibrary& library, const char* name) {
  return reinterpret_cast<Fn>(library.symbol(name));
}

// The library files to try, in order: the one the environment names, else
// where the driver puts it.
std::vector<std::string> candidates() {
  const char* named = std::getenv(kNvmlLibraryVariable);
  // A named library replaces the whole list, with no fall back to the driver's own; an empty
  // variable counts as unset.
  if (named && *named) return {named};
#ifdef _WIN32
  std::vector<std::string> paths;
  // This variable gives the 64-bit Program Files folder even to a 32-bit process.
  if (const char* programs = std::getenv("ProgramW6432")) {
    paths.push_back(std::string(programs) + "\\NVIDIA Corporation\\NVSMI\\nvml.dll");
  }
  if (const char* windows = std::getenv("WINDIR")) paths.push_back(std::string(windows) + "\\System32\\nvml.dll");
  return paths;
#else
  return {"libnvidia-ml.so.1"};
#endif
}

std::string whyFailed(Return result) {
  switch (result) {
    case kDriverNotLoaded: return "the NVIDIA driver is not loaded";
    case kNoPermission: return "no permission to use the NVIDIA driver";
    case kLibraryNotFound: return "the NVIDIA management library is incomplete";
    default: return "the NVIDIA management library failed to start (error " + std::to_string(result) + ")";
  }
}

// Text from a fixed buffer the driver filled, ended at its first zero byte
// or at the buffer's end, whichever comes first.
template <std::size_t N>
std::string bufferText(const char (&buffer)[N]) {
  return std::string(buffer, strnlen(buffer, N));
}

}  // namespace

NvmlSession& NvmlSession::process() {
  static NvmlSession* session = new NvmlSession();  // never destroyed: passes may run at exit
  return *session;
}

// Runs on its own thread and does the slow work on local variables, taking the lock only to store
// the outcome, so that gpus() and census() are not held up while the driver starts.
void NvmlSession::initialise() {
  std::unique_ptr<SharedLibrary> library;
  std::string missing;
  for (const std::string& path : candidates()) {
    library = std::make_unique<SharedLibrary>(path);
    if (library->loaded()) break;
    missing += (missing.empty() ? "" : "; ") + library->error();
    // Cleared after each failure, so that a null library after the loop means no candidate loaded.
    library.reset();
  }
  auto functions = std::make_shared<Functions>();
  Phase phase = Phase::Unavailable;
  std::string why;
  std::string driver;
  if (!library) {
    why = "no NVIDIA management library (" + missing + ")";
  } else {
    const auto init = find<InitFn>(*library, "nvmlInit_v2");
    functions->shutdown = find<ShutdownFn>(*library, "nvmlShutdown");
    functions->driverVersion = find<TextFn>(*library, "nvmlSystemGetDriverVersion");
    functions->count = find<CountFn>(*library, "nvmlDeviceGetCount_v2");
    functions->handleByIndex = find<HandleByIndexFn>(*library, "nvmlDeviceGetHandleByIndex_v2");
    functions->name = find<DeviceTextFn>(*library, "nvmlDeviceGetName");
    functions->uuid = find<DeviceTextFn>(*library, "nvmlDeviceGetUUID");
    functions->pciInfo = find<PciInfoFn>(*library, "nvmlDeviceGetPciInfo_v3");
    if (!functions->pciInfo) functions->pciInfo = find<PciInfoFn>(*library, "nvmlDeviceGetPciInfo");
    functions->temperature = find<DeviceSelectUnsignedFn>(*library, "nvmlDeviceGetTemperature");
    functions->power = find<DeviceUnsignedFn>(*library, "nvmlDeviceGetPowerUsage");
    functions->clock = find<DeviceSelectUnsignedFn>(*library, "nvmlDeviceGetClockInfo");
    functions->utilization = find<UtilizationFn>(*library, "nvmlDeviceGetUtilizationRates");
    functions->memory = find<MemoryFn>(*library, "nvmlDeviceGetMemoryInfo");
    functions->fanCount = find<DeviceUnsignedFn>(*library, "nvmlDeviceGetNumFans");
    functions->fanSpeed = find<DeviceSelectUnsignedFn>(*library, "nvmlDeviceGetFanSpeed_v2");
    functions->singleFanSpeed = find<DeviceUnsignedFn>(*library, "nvmlDeviceGetFanSpeed");
    // Only these four are required. Any other function that is absent costs just its reading or
    // text, as gpus() tests those pointers before using them.
    if (!init || !functions->count || !functions->handleByIndex || !functions->name) {
      why = "the NVIDIA management library lacks its basic functions";
    } else if (const Return result = init(); result != kSuccess) {
      why = whyFailed(result);
    } else {
      phase = Phase::Ready;
      char version[kTextBufferSize] = {};
      if (functions->driverVersion && functions->driverVersion(version, sizeof version) == kSuccess) {
        version[sizeof version - 1] = '\0';
        driver = bufferText(version);
      }
    }
  }
  // Phase, reason, driver and functions change under one lock, so a scan sees either the state
  // before the start ended or the whole result.
  std::lock_guard<std::mutex> guard(lock_);
  phase_ = phase;
  why_ = why;
  driver_ = driver;
  // Kept loaded for the rest of the process, initialised or not: a failed
  // start is not tried again, as every open would pay for it.
  library_ = std::move(library);
  // Set only when ready: gpus() relies on a table being there in that phase, and sample() takes a
  // null table as nothing to read.
  if (phase == Phase::Ready) functions_ = std::move(functions);
}

NvmlSession::Census NvmlSession::gpus() {
  Census census;
  std::shared_ptr<const Functions> functions;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!started_) {
      started_ = true;
      // The flag is set under the lock, so only one thread is ever started. Detaching it is
      // possible because the session from process() is never destroyed and `this` stays valid.
      std::thread([this] { initialise(); }).detach();
    }
    census.phase = phase_;
    // Recorded under the same lock as the phase handed out, so census() knows exactly which phase
    // the last scan acted on.
    seenPhase_ = phase_;
    census.why = why_;
    census.driver = driver_;
    functions = functions_;
  }
  // The driver is called below without the lock, through this call's own reference to the
  // functions.
  if (census.phase != Phase::Ready) return census;
  unsigned count = 0;
  if (const Return result = functions->count(&count); result != kSuccess) {
    census.why = "the NVIDIA management library cannot count its GPUs (error " + std::to_string(result) + ")";
    return census;
  }
  unsigned unreachable = 0;
  // At most 64 GPUs are looked at, whatever the count says.
  for (unsigned index = 0; index < std::min(count, 64u); ++index) {
    NvmlGpu gpu;
    char name[kNameBufferSize] = {};
    if (functions->handleByIndex(index, &gpu.handle) != kSuccess || !gpu.handle ||
        functions->name(gpu.handle, name, sizeof name) != kSuccess) {
      ++unreachable;  // no permission, or lost since it was counted
      continue;
    }
    name[sizeof name - 1] = '\0';
    gpu.name = bufferText(name);
    char uuid[kTextBufferSize] = {};
    if (functions->uuid && functions->uuid(gpu.handle, uuid, sizeof uuid) == kSuccess) {
      uuid[sizeof uuid - 1] = '\0';
      gpu.uuid = bufferText(uuid);
    }
    // The uuid is what a lost GPU is remembered by, so one without it gets a text from its index,
    // such as "index 0".
    if (gpu.uuid.empty()) gpu.uuid = "index " + std::to_string(index);
    PciInfo pci{};
    if (functions->pciInfo && functions->pciInfo(gpu.handle, &pci) == kSuccess && pci.pciDeviceId != 0) {
      // The driver packs both ids in one number, the vendor in the low half: 0x250410de gives
      // vendor 0x10de and device 0x2504.
      gpu.pci = NvmlPciIds{pci.pciDeviceId & 0xffffu, pci.pciDeviceId >> 16, pci.pciSubSystemId};
    }
    // A reading is kept where the first answer was a value: a function the
    // driver lacks or the card does not support leaves that reading out.
    unsigned value = 0;
    gpu.temperature = functions->temperature && functions->temperature(gpu.handle, kTemperatureGpu, &value) == kSuccess;
    gpu.power = functions->power && functions->power(gpu.handle, &value) == kSuccess;
    gpu.graphicsClock = functions->clock && functions->clock(gpu.handle, kClockGraphics, &value) == kSuccess;
    gpu.memoryClock = functions->clock && functions->clock(gpu.handle, kClockMemory, &value) == kSuccess;
    Utilization utilization{};
    gpu.utilization = functions->utilization && functions->utilization(gpu.handle, &utilization) == kSuccess;
    Memory memory{};
    gpu.memory = functions->memory && functions->memory(gpu.handle, &memory) == kSuccess && memory.total > 0;
    unsigned fans = 0;
    // Per-fan speeds need both the count and the per-fan function. A count of 0 is accepted as no
    // fans; only a missing function or a failed count leads to the single speed, which stands for
    // one fan.
    if (functions->fanCount && functions->fanSpeed && functions->fanCount(gpu.handle, &fans) == kSuccess) {
      gpu.fans = std::min(fans, kMostFans);
    } else if (functions->singleFanSpeed && functions->singleFanSpeed(gpu.handle, &value) == kSuccess) {
      gpu.fans = 1;
    }
    census.gpus.push_back(std::move(gpu));
  }
  if (unreachable > 0) {
    census.why = std::to_string(unreachable) + " NVIDIA GPUs could not be opened (no permission, or lost)";
  }
  return census;
}

// Takes the lock itself, so it must not be called with the lock held. A uuid is listed once
// however many queries report the loss, which keeps the census text steady afterwards.
bool NvmlSession::lost(Return result, const NvmlGpu& gpu) {
  if (result != kGpuIsLost) return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(lostGpus_.begin(), lostGpus_.end(), gpu.uuid) == lostGpus_.end()) lostGpus_.push_back(gpu.uuid);
  return true;
}

// Calls the driver's functions without null checks, since a flag is set only after gpus() got an
// answer through that very function. The GPU must therefore come from gpus(), not be filled in by
// hand.
NvmlSample NvmlSession::sample(const NvmlGpu& gpu) {
  NvmlSample sample;
  std::shared_ptr<const Functions> functions;
  {
    std::lock_guard<std::mutex> guard(lock_);
    functions = functions_;
  }
  if (!functions) return sample;
  // Reused by several queries; each use stands behind answered(), so what an earlier query left is
  // not taken for a new value.
  unsigned value = 0;
  auto answered = [&](Return result) {
    if (lost(result, gpu)) sample.lost = true;
    return result == kSuccess;
  };
  // Values past what any card gives are wrong answers, left out.
  if (gpu.temperature && answered(functions->temperature(gpu.handle, kTemperatureGpu, &value)) && value < 300) {
    sample.temperature = value;
  }
  // A GPU lost at the first query is not asked further, and its sample has no fans. A loss met
  // later sets the flag while the remaining queries still run.
  if (sample.lost) return sample;
  // The driver gives milliwatts: 215000 becomes 215 W.
  if (gpu.power && answered(functions->power(gpu.handle, &value)) && value < 100000000u) sample.power = value / 1000.0;
  if (gpu.graphicsClock && answered(functions->clock(gpu.handle, kClockGraphics, &value)) && value < 100000) {
    sample.graphicsClock = value;
  }
  if (gpu.memoryClock && answered(functions->clock(gpu.handle, kClockMemory, &value)) && value < 100000) {
    sample.memoryClock = value;
  }
  Utilization utilization{};
  if (gpu.utilization && answered(functions->utilization(gpu.handle, &utilization))) {
    if (utilization.gpu <= 100) sample.gpuLoad = utilization.gpu;
    if (utilization.memory <= 100) sample.memoryLoad = utilization.memory;
  }
  Memory memory{};
  if (gpu.memory && answered(functions->memory(gpu.handle, &memory)) && memory.total > 0) {
    // Bytes to GiB: 12884901888 becomes 12. A used amount above the total is left out while the
    // total is kept.
    sample.totalMemory = static_cast<double>(memory.total) / kBytesPerGiB;
    if (memory.used <= memory.total) sample.usedMemory = static_cast<double>(memory.used) / kBytesPerGiB;
  }
  // Sized before the queries, so a fan that gives no value leaves an empty place and the others
  // keep their index.
  sample.fans.resize(gpu.fans);
  for (unsigned fan = 0; fan < gpu.fans; ++fan) {
    // Without the per-fan function, fans is above 0 only because the single one answered in the
    // scan, so that pointer is not null here.
    const Return result = functions->fanSpeed ? functions->fanSpeed(gpu.handle, fan, &value)
                                              : functions->singleFanSpeed(gpu.handle, &value);
    if (answered(result) && value <= 1000) sample.fans[fan] = value;
  }
  return sample;
}

std::string NvmlSession::census() {
  std::lock_guard<std::mutex> guard(lock_);
  std::string text = phase_ == Phase::Starting ? "starting" : phase_ == Phase::Ready ? "ready" : "unavailable";
  // If the last scan saw Starting and the start then succeeded, successive calls give "ready
  // unsettled 1", "ready unsettled 2" and so on, until gpus() records the new phase and the text
  // settles to "ready".
  if (seenPhase_ != phase_) text += " unsettled " + std::to_string(++unsettledCalls_);
  for (const std::string& uuid : lostGpus_) text += ' ' + uuid;
  return text;
}

}  // namespace senscope::monitor_common
