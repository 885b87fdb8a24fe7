// The mains and the battery: "Power Supply AC" with Online, and the system's
// battery with Charging, Charge Level, energy (Wh) and the power it takes or
// gives (W). Which readings the battery has is fixed when it is found.
#include <cstdlib>
#include <memory>

#include "power_status.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using Shared = SharedReading<PowerAnswer>;

// Both devices share one answer per sample.
class PowerDevice : public Device {
 public:
  PowerDevice(std::string identity, std::string name, SystemSource& system, Shared& shared)
      : Device(std::move(identity), std::move(name)), system_(system), shared_(shared) {}

 protected:
  void sample(Values& values) override {
    const auto status = shared_.get(system_.monotonicSeconds(), [this] { return system_.power(); });
    if (status->reply.value) fill(interpretPower(*status->reply.value), values);
  }
  virtual void fill(const PowerStatus& status, Values& values) = 0;

 private:
  SystemSource& system_;
  Shared& shared_;
};

class MainsDevice : public PowerDevice {
 public:
  MainsDevice(SystemSource& system, Shared& shared) : PowerDevice("mains", "Power Supply AC", system, shared) {
    online_ = add(kOther, "Online", kYesNo);
  }

 protected:
  void fill(const PowerStatus& status, Values& values) override {
    if (status.acOnline) put(values, online_, *status.acOnline ? 1 : 0);
  }

 private:
  std::optional<std::size_t> online_;
};

class BatteryDevice : public PowerDevice {
 public:
  BatteryDevice(SystemSource& system, Shared& shared, const PowerStatus& first)
      : PowerDevice("battery", "Battery 0", system, shared) {
    if (first.charging) charging_ = add(kOther, "Charging", kYesNo);
    if (first.chargePercent) level_ = add(kLoad, "Charge Level", "%");
    if (first.fullWh) {
      remaining_ = add(kOther, "Remaining Energy", "Wh");
      full_ = add(kOther, "Full Charge Energy", "Wh");
    }
    if (first.powerW) power_ = add(kPower, "Power", "W");
  }

 protected:
  void fill(const PowerStatus& status, Values& values) override {
    if (!status.batteryPresent) return;
    if (status.charging) put(values, charging_, *status.charging ? 1 : 0);
    if (status.chargePercent) put(values, level_, *status.chargePercent);
    if (status.fullWh) put(values, full_, *status.fullWh);
    if (status.remainingWh) put(values, remaining_, *status.remainingWh);
    if (status.powerW) put(values, power_, *status.powerW);
  }

 private:
  std::optional<std::size_t> charging_, level_, remaining_, full_, power_;
};

class PowerSource : public Source {
 public:
  explicit PowerSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const auto status = shared_.get(system_.monotonicSeconds(), [this] { return system_.power(); });
    if (!status->reply.value) {
      findings_.missingIn("GetSystemPowerStatus", status->reply.failure);
      return;
    }
    const PowerStatus now = interpretPower(*status->reply.value);
    if (now.acOnline) {
      devices.push_back(keptOrNew(known, "mains", [&] { return std::make_shared<MainsDevice>(system_, shared_); }));
    }
    if (now.batteryPresent) {
      auto battery = keptOrNew(known, "battery", [&] { return std::make_shared<BatteryDevice>(system_, shared_, now); });
      if (battery->readingCount() > 0) devices.push_back(std::move(battery));
      findings_.foundIn("GetSystemPowerStatus and CallNtPowerInformation", "a battery");
    } else {
      findings_.missingIn("GetSystemPowerStatus", "no battery");
    }
  }

 private:
  SystemSource& system_;
  Shared shared_;
};

}  // namespace

std::unique_ptr<Source> powerSource(SystemSource& system) { return std::make_unique<PowerSource>(system); }

}  // namespace senscope::windows_monitor
