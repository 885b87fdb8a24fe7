// The seam over Windows: each answer from the readers, the clock from the
// performance counter.
#include "windows_system.h"

#include "windows_gpus.h"
#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

class WindowsSystem : public SystemSource {
 public:
  WindowsSystem() : interfaces_(functions_), thermal_(functions_), clocks_(functions_), gpus_(functions_) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = static_cast<double>(frequency.QuadPart);
  }

  double monotonicSeconds() override {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency_;
  }
  void sleepFor(double seconds) override { Sleep(static_cast<DWORD>(seconds * 1000.0 + 0.999)); }
  SystemFacts facts() override { return readFacts(functions_); }
  Reply<std::vector<ProcessorTimes>> processorTimes() override { return readProcessorTimes(functions_); }
  Reply<std::vector<double>> liveClocks(std::size_t processors) override { return clocks_.read(processors); }
  Reply<std::vector<double>> processorClocks(std::size_t processors) override {
    return readProcessorClocks(functions_, processors);
  }
  Reply<MemoryStatus> memory() override { return readMemory(); }
  Reply<CommitStatus> commit() override { return readCommit(functions_); }
  Reply<std::vector<VolumeEntry>> volumes() override { return listVolumes(); }
  VolumeQuery volumeSpace(const std::string& root) override { return volumeSpaceQuery(root); }
  Reply<std::vector<InterfaceRow>> interfaces() override { return interfaces_.read(); }
  DriveList drives() override { return listDrives(functions_); }
  Reply<DiskCounters> diskCounters(const std::string& path) override { return readDiskCounters(path); }
  Reply<PowerAnswer> power() override { return readPower(functions_); }
  Reply<std::vector<ThermalZone>> thermalZones() override { return thermal_.read(); }
  Reply<GpuCounterAnswer> gpuCounters() override { return gpus_.read(); }
  monitor_common::NvmlSession* nvmlSession() override { return &monitor_common::NvmlSession::process(); }

 private:
  SystemFunctions functions_;
  InterfaceTable interfaces_;
  ThermalCounters thermal_;
  ProcessorClockCounters clocks_;
  GpuCounters gpus_;
  double frequency_ = 1;
};

}  // namespace

std::unique_ptr<SystemSource> makeWindowsSystem() { return std::make_unique<WindowsSystem>(); }

}  // namespace senscope::windows_monitor
