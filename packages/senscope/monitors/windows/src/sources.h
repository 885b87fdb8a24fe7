#pragma once
// A source finds the devices of one kind of system answer (processors,
// memory, interfaces, ...) at open and at each rescan, and notes for the
// details text what it found and what it did not, and why.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "system_source.h"

namespace senscope::windows_monitor {

struct Findings {
  std::vector<std::string> found;
  std::vector<std::string> missing;

  void clear() { found.clear(); missing.clear(); }
  void foundIn(const std::string& where, const std::string& what) { found.push_back(where + ": " + what); }
  void missingIn(const std::string& where, const std::string& why) { missing.push_back(where + " (" + why + ")"); }
};

// Devices of the previous scan by identity: a source hands back the same
// object for a device that is still there, so its windows and name go on.
using KnownDevices = std::map<std::string, std::shared_ptr<Device>>;
using DeviceList = std::vector<std::shared_ptr<Device>>;

class Source {
 public:
  virtual ~Source() = default;
  // Appends this source's devices as the system has them now to `devices`,
  // and replaces what findings() says.
  virtual void scan(const KnownDevices& known, DeviceList& devices) = 0;
  const Findings& findings() const { return findings_; }

 protected:
  Findings findings_;
};

// The device `identity` from known, or a new one made by `make`.
template <typename Make>
std::shared_ptr<Device> keptOrNew(const KnownDevices& known, const std::string& identity, Make make) {
  auto it = known.find(identity);
  if (it != known.end()) return it->second;
  return make();
}

std::unique_ptr<Source> processorSource(SystemSource& system, const SystemFacts& facts, HistoryStore& histories);
std::unique_ptr<Source> memorySource(SystemSource& system);
std::unique_ptr<Source> thermalSource(SystemSource& system);
std::unique_ptr<Source> powerSource(SystemSource& system);
std::unique_ptr<Source> diskSource(SystemSource& system, HistoryStore& histories);
std::unique_ptr<Source> networkSource(SystemSource& system, HistoryStore& histories);
std::unique_ptr<Source> volumeSource(SystemSource& system);
// NVIDIA's GPUs through the management library, then every adapter of the
// GPU counters but those the first source's scan read: in this order, which
// each rescan keeps.
std::vector<std::unique_ptr<Source>> gpuSources(SystemSource& system);

}  // namespace senscope::windows_monitor
