// Thermal zones: one device, a temperature per zone named by the zone
// ("\\_TZ.CPUZ" gives "CPUZ Temperature"). A change in the set of zones makes
// a new device.
#include <memory>

#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using Zones = std::vector<ThermalZone>;

constexpr double kZeroCelsius = 273.15;

std::string zoneName(const std::string& instance) {
  for (const std::string prefix : {"\\_TZ.", "_TZ."}) {
    if (instance.rfind(prefix, 0) == 0 && instance.size() > prefix.size()) return instance.substr(prefix.size());
  }
  return instance.empty() ? "Zone" : instance;
}

std::string identityOf(const Zones& zones) {
  std::string identity = "thermal";
  for (const ThermalZone& zone : zones) identity += "\n" + zone.instance;
  return identity;
}

class ThermalDevice : public Device {
 public:
  ThermalDevice(SystemSource& system, SharedReading<Zones>& shared, const Zones& zones)
      : Device(identityOf(zones), "Thermal Zones"), system_(system), shared_(shared) {
    for (const ThermalZone& zone : zones) {
      instances_.push_back(zone.instance);
      indices_.push_back(add(kTemperature, zoneName(zone.instance) + " Temperature", "°C"));
    }
  }

 protected:
  void sample(Values& values) override {
    const auto zones = shared_.get(system_.monotonicSeconds(), [this] { return system_.thermalZones(); });
    if (!zones->reply.value) return;
    for (const ThermalZone& zone : *zones->reply.value) {
      for (std::size_t i = 0; i < instances_.size(); ++i) {
        if (instances_[i] == zone.instance) put(values, indices_[i], zone.kelvin - kZeroCelsius);
      }
    }
  }

 private:
  SystemSource& system_;
  SharedReading<Zones>& shared_;
  std::vector<std::string> instances_;
  std::vector<std::optional<std::size_t>> indices_;
};

class ThermalSource : public Source {
 public:
  explicit ThermalSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const auto zones = shared_.get(system_.monotonicSeconds(), [this] { return system_.thermalZones(); });
    const char* where = "\\Thermal Zone Information counters";
    if (!zones->reply.value || zones->reply.value->empty()) {
      findings_.missingIn(where, zones->reply.value ? "no thermal zones" : zones->reply.failure);
      return;
    }
    const Zones& now = *zones->reply.value;
    findings_.foundIn(where, std::to_string(now.size()) + " thermal zones");
    devices.push_back(keptOrNew(known, identityOf(now), [&] {
      return std::make_shared<ThermalDevice>(system_, shared_, now);
    }));
  }

 private:
  SystemSource& system_;
  SharedReading<Zones> shared_;
};

}  // namespace

std::unique_ptr<Source> thermalSource(SystemSource& system) { return std::make_unique<ThermalSource>(system); }

}  // namespace senscope::windows_monitor
