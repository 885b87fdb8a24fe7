#pragma once
// The GPU counters' instances taken together per adapter, as Task Manager
// shows them: the processes' shares of each engine summed, the busiest
// engine the adapter's load.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gpu_answers.h"
#include "monitor_common/nvml_session.h"

namespace senscope::windows_monitor {

struct GpuAdapterLoad {
  std::string adapter;  // "0x00000000_0x0000f814 phys 0": LUID and physical adapter
  std::string luid;     // "0x00000000_0x0000f814"
  std::optional<double> load;  // %
  std::optional<double> dedicatedBytes;
  std::optional<double> sharedBytes;
};

// The adapter, LUID and engine an instance name holds; nothing for a name
// of another form.
struct GpuInstance {
  std::string adapter;
  std::string luid;
  std::string engine;  // "3" of eng_3, empty for an adapter's memory instance
};
std::optional<GpuInstance> parseGpuInstance(const std::string& name);

// Every adapter any counter names, in the order of first mention.
std::vector<GpuAdapterLoad> adapterLoads(const GpuCounterAnswer& answer);

// The adapters (as GpuAdapterLoad::adapter names them) that are cards the
// management library reads: an adapter whose LUID DXGI describes with the
// vendor, device and subsystem ids of one of `gpus` is matched to it. Each
// GPU is matched to one adapter at most, the first in the list's order not
// matched yet, so of several identical cards as many adapters are matched
// as the library has GPUs with those ids. An adapter DXGI does not describe
// matches nothing.
std::set<std::string> adaptersOfGpus(const std::vector<GpuAdapterLoad>& adapters,
                                     const std::map<std::string, GpuAdapterDescription>& descriptions,
                                     const std::vector<monitor_common::NvmlPciIds>& gpus);

}  // namespace senscope::windows_monitor
