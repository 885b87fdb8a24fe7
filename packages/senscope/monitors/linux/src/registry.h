#pragma once
// The devices found at open, in the order the sources found them, and what
// the details text says about the machine and the sources.
#include <memory>
#include <string>
#include <vector>

#include "device.h"

namespace senscope::linux_monitor {

class Registry {
 public:
  // Takes a device with at least one reading; gives it a name no other device
  // has and that the status pass does not screen out.
  void add(std::unique_ptr<Device> device);
  Device* device(int index) const;
  int count() const { return static_cast<int>(devices_.size()); }

  void machineFact(const std::string& name, const std::string& value);
  void sourceFound(const std::string& where, const std::string& what);
  void sourceMissing(const std::string& where, const std::string& what);
  std::string details(const std::string& root) const;

 private:
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::string> facts_;
  std::vector<std::string> found_;
  std::vector<std::string> missing_;
};

}  // namespace senscope::linux_monitor
