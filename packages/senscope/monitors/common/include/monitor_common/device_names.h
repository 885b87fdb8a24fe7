#pragma once
// Names for the devices of one list, as a status pass needs them: never
// empty, never screened out, within the pass's name area, and unique.
#include <map>
#include <set>
#include <string>

namespace senscope::monitor_common {

class DeviceNames {
 public:
  // Takes a name as it is: a device that keeps the one it had.
  void keep(const std::string& name) { names_.insert(name); }
  // A name for a new device from its library's clean text of the one it asks
  // for: "Device" when empty, "Sensors " before a prefix that a status pass
  // screens out, cut to leave room for a number, then numbered from 2 when
  // taken ("nvme 2").
  std::string give(const std::string& clean);

 private:
  std::set<std::string> names_;
  // By base name: the number its next twin tries first, so n twins cost n
  // look-ups, not n squared.
  std::map<std::string, int> nextNumber_;
};

}  // namespace senscope::monitor_common
