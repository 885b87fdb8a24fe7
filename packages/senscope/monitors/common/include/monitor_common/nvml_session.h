#pragma once
// NVIDIA GPUs through the driver's management library, loaded at run time,
// for both monitoring libraries. The library is initialised once per process
// on a thread of its own (never inside a library's open, which is exclusive:
// attaching to a GPU without persistence mode can take seconds) and kept
// until the process ends, however often the monitoring library is opened.
// A scan asks which GPUs there are without waiting; a census that changes
// when the initialisation ends or a GPU falls off the bus tells the rescan
// to look again.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "monitor_common/nvml_api.h"
#include "monitor_common/shared_library.h"

namespace senscope::monitor_common {

// The environment variable that names the management library to load in
// place of the driver's (tests name a stand-in with it).
constexpr const char* kNvmlLibraryVariable = "SENSCOPE_NVML_LIBRARY";

// A GPU's PCI ids, as the PCI configuration space holds them: what the
// system's other interfaces (DXGI's adapter descriptions) know a card by.
struct NvmlPciIds {
  unsigned vendor = 0;     // 0x10de
  unsigned device = 0;     // 0x2504
  unsigned subSystem = 0;  // the subsystem's device id << 16 | its vendor id
  bool operator==(const NvmlPciIds& other) const {
    return vendor == other.vendor && device == other.device && subSystem == other.subSystem;
  }
};

// One GPU as a scan found it, and which readings it gave then.
struct NvmlGpu {
  nvml::DeviceHandle handle = nullptr;
  std::string name;
  std::string uuid;
  std::optional<NvmlPciIds> pci;  // none where the driver gave no PCI information
  bool temperature = false;
  bool power = false;
  bool graphicsClock = false;
  bool memoryClock = false;
  bool utilization = false;
  bool memory = false;
  unsigned fans = 0;
};

// The readings of one GPU at one moment, in the units the libraries give.
struct NvmlSample {
  std::optional<double> temperature;    // °C
  std::optional<double> power;          // W
  std::optional<double> graphicsClock;  // MHz
  std::optional<double> memoryClock;    // MHz
  std::optional<double> gpuLoad;        // %
  std::optional<double> memoryLoad;     // %
  std::optional<double> usedMemory;     // GiB
  std::optional<double> totalMemory;    // GiB
  std::vector<std::optional<double>> fans;  // % of the fan's top speed (may pass 100)
  bool lost = false;                    // the GPU fell off the bus
};

class NvmlSession {
 public:
  // The process's session, never destroyed (passes may run at exit).
  static NvmlSession& process();

  enum class Phase { Starting, Ready, Unavailable };
  struct Census {
    Phase phase = Phase::Starting;
    std::string why;     // why there are no NVIDIA GPUs, where there are none
    std::string driver;  // the driver's version, once ready
    std::vector<NvmlGpu> gpus;
  };
  // The GPUs as the library lists them now. The first call starts the
  // initialisation and answers Starting; it never waits for it.
  Census gpus();
  NvmlSample sample(const NvmlGpu& gpu);
  // A text that changes when the initialisation ends or a GPU is lost. Until
  // a scan has seen the phase the initialisation ended in, it changes at
  // every call, so that a rescan follows whenever it was taken.
  std::string census();

 private:
  NvmlSession() = default;
  struct Functions;
  void initialise();
  // Whether the GPU answered as lost; it is remembered for the census.
  bool lost(nvml::Return result, const NvmlGpu& gpu);

  std::mutex lock_;
  bool started_ = false;
  Phase phase_ = Phase::Starting;
  Phase seenPhase_ = Phase::Starting;  // as gpus() last answered
  unsigned long long unsettledCalls_ = 0;
  std::string why_;
  std::string driver_;
  std::unique_ptr<SharedLibrary> library_;
  std::shared_ptr<const Functions> functions_;
  std::vector<std::string> lostGpus_;
};

}  // namespace senscope::monitor_common
