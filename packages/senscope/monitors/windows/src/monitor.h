#pragma once
// An open monitor: the sources, the devices they found, rescans, and the
// details text.
//
// Devices come and go: a pass's GetDeviceCount rescans when the last scan is
// a second old or more, and fixes the device list that this thread's calls
// see until its next GetDeviceCount, so the count and the names one pass
// sees always agree, whatever other passes do meanwhile. A device that is
// still there keeps its object, name and windows.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sources.h"
#include "system_source.h"

namespace senscope::windows_monitor {

inline constexpr double kRescanSeconds = 1.0;

class Monitor {
 public:
  explicit Monitor(std::unique_ptr<SystemSource> system);
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // GetDeviceCount: rescans when due; the list this thread sees from now on.
  int beginPass();
  // The device at index in this thread's list (the latest list on a thread
  // that began no pass); null when there is none.
  std::shared_ptr<Device> device(int index) const;
  std::string details() const;

 private:
  struct Listing {
    std::uint64_t generation;
    DeviceList devices;
  };

  void scan();  // with scanning_ held
  std::string composeDetails(const DeviceList& devices) const;
  std::shared_ptr<const Listing> listingOfThisThread() const;

  // Declared in the order of their lifetimes: devices refer to their
  // sources' shared readings and to the system, so they go first.
  std::unique_ptr<SystemSource> system_;
  SystemFacts facts_;
  std::vector<std::unique_ptr<Source>> sources_;
  const std::uint64_t id_;

  std::mutex scanning_;
  double lastScan_ = 0;
  std::uint64_t nextGeneration_ = 1;

  mutable std::mutex publishing_;
  // The latest listings, newest last: a pass that began on one of them goes
  // on with it.
  std::deque<std::shared_ptr<const Listing>> listings_;
  std::string details_;
};

}  // namespace senscope::windows_monitor
