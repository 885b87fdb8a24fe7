// Network interfaces from /proc/net/dev, loopback left out, with their
// receive and send rates in MB/s.
#include <memory>

#include "change_rate.h"
#include "clock.h"
#include "sources.h"

namespace senscope::linux_monitor {

namespace {

constexpr const char* kNetDevFile = "proc/net/dev";
constexpr double kMegabyte = 1e6;
constexpr const char* kLoopbackType = "772";  // ARPHRD_LOOPBACK

bool isLoopback(const RootFolder& root, const std::string& name) {
  const std::optional<std::string> type = root.readLine("sys/class/net/" + name + "/type");
  return type ? *type == kLoopbackType : name == "lo";
}

class InterfaceDevice : public Device {
 public:
  InterfaceDevice(const RootFolder& root, const std::string& name, const InterfaceCounters& start,
                  std::optional<double> now)
      : Device("Network " + name), root_(root), interface_(name) {
    received_.index = add(kOther, "Receive Rate", "MB/s");
    sent_.index = add(kOther, "Send Rate", "MB/s");
    Values ignored(readingCount());
    apply(start, now, ignored);
  }

 protected:
  void sample(Values& values) override {
    const std::optional<std::string> text = root_.read(kNetDevFile);
    const std::optional<double> now = uptimeSeconds(root_);
    if (!text) return;
    for (const auto& [name, counters] : parseNetDev(*text)) {
      if (name == interface_) apply(counters, now, values);
    }
  }

 private:
  void apply(const InterfaceCounters& counters, std::optional<double> now, Values& values) {
    received_.update(counters.bytesReceived, now, 1.0, kMegabyte, values);
    sent_.update(counters.bytesSent, now, 1.0, kMegabyte, values);
  }

  RootFolder root_;
  std::string interface_;
  RateReading received_, sent_;
};

}  // namespace

void addNetworkInterfaces(const RootFolder& root, Registry& registry) {
  const std::optional<std::string> text = root.read(kNetDevFile);
  if (!text) {
    registry.sourceMissing("/proc/net/dev", "network interfaces");
    return;
  }
  const std::optional<double> now = uptimeSeconds(root);
  std::string found;
  for (const auto& [name, counters] : parseNetDev(*text)) {
    if (isLoopback(root, name)) continue;
    registry.add(std::make_unique<InterfaceDevice>(root, name, counters, now));
    found += (found.empty() ? "" : ", ") + name;
  }
  if (found.empty()) registry.sourceMissing("/proc/net/dev", "network interfaces other than loopback");
  else registry.sourceFound("/proc/net/dev", "interfaces " + found);
}

}  // namespace senscope::linux_monitor
