#pragma once
// The devices one scan found, in the order the sources found them, and what
// the details text says about the machine and the sources.
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "monitor_common/device_names.h"

namespace senscope::linux_monitor {

class Registry {
 public:
  // Takes a device with at least one reading; gives it a name no other device
  // has, as the document will write it, and that the status pass does not
  // screen out.
  void add(std::unique_ptr<Device> device);
  Device* device(int index) const;
  int count() const { return static_cast<int>(devices_.size()); }

  void machineFact(const std::string& name, const std::string& value);
  void sourceFound(const std::string& where, const std::string& what);
  void sourceMissing(const std::string& where, const std::string& what);
  // Composed once, when the scan is complete; valid UTF-8 without zero bytes.
  void composeDetails(const std::string& root);
  const std::string& details() const { return details_; }
  // The device names and their readings: two scans with the same layout
  // give the same document keys. A source's state noted here is part of it,
  // so that a scan that finds it changed replaces the details too.
  std::string layout() const;
  void layoutNote(const std::string& note) { notes_ += note + '\n'; }

 private:
  std::vector<std::unique_ptr<Device>> devices_;
  monitor_common::DeviceNames names_;
  std::vector<std::string> facts_;
  std::vector<std::string> found_;
  std::vector<std::string> missing_;
  std::string details_;
  std::string notes_;
};

}  // namespace senscope::linux_monitor
