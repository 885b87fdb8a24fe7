// Network interfaces from /proc/net/dev, loopback left out, with their
// receive and send rates in MB/s, each over its window, and the bytes
// received and sent in all.
#include <memory>
#include <string>
#include <vector>

#include "clean_names.h"
#include "sources.h"
#include "window_readings.h"

namespace senscope::linux_monitor {

namespace {

constexpr double kMegabyte = 1e6;
constexpr const char* kLoopbackType = "772";  // ARPHRD_LOOPBACK

std::string typeFile(const std::string& name) { return "sys/class/net/" + name + "/type"; }

bool isLoopback(const ScanContext& scan, const std::string& name) {
  const std::optional<std::string> type = scan.texts.line(typeFile(name));
  return type ? *type == kLoopbackType : name == "lo";
}

class InterfaceDevice : public Device {
 public:
  InterfaceDevice(const ScanContext& scan, const std::string& name, std::size_t row)
      : Device("Network " + name), sources_(scan.sources), interface_(name), row_(row) {
    const std::string key = "net " + name;
    received_ = RateReading(add(kOther, "Receive Rate", "MB/s"), scan.windows, key + " received", 1 / kMegabyte);
    sent_ = RateReading(add(kOther, "Send Rate", "MB/s"), scan.windows, key + " sent", 1 / kMegabyte);
    received_.withTotal(add(kOther, "Bytes Received", "B"), 1);
    sent_.withTotal(add(kOther, "Bytes Sent", "B"), 1);
    Values ignored(readingCount());
    sample(ignored);
  }

 protected:
  void sample(Values& values) override {
    const auto netDev = sources_->netDev.get();
    const InterfaceCounters* counters = netDev->parsed ? netDev->parsed->find(interface_, row_) : nullptr;
    if (!counters) return;
    received_.update(netDev->time, counters->bytesReceived, values);
    sent_.update(netDev->time, counters->bytesSent, values);
  }
  void feed(Values& values) override { sample(values); }

 private:
  std::shared_ptr<PassSources> sources_;
  std::string interface_;
  std::size_t row_ = 0;  // where /proc/net/dev listed the interface last
  RateReading received_, sent_;
};

}  // namespace

void addNetworkInterfaces(const ScanContext& scan, Registry& registry) {
  const auto netDev = scan.sources->netDev.get();
  if (!netDev->parsed) {
    registry.sourceMissing("/proc/net/dev", "network interfaces");
    return;
  }
  const auto& rows = netDev->parsed->rows();
  // The name goes into a path: one that could leave its folder is no
  // interface the kernel can have.
  std::vector<std::string> types;
  for (const auto& row : rows) {
    if (isPlainEntryName(row.name)) types.push_back(typeFile(row.name));
  }
  scan.texts.read(types);
  std::string found;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::string& name = rows[row].name;
    if (!isPlainEntryName(name) || isLoopback(scan, name)) continue;
    registry.add(std::make_unique<InterfaceDevice>(scan, name, row));
    found += (found.empty() ? "" : ", ") + name;
  }
  if (found.empty()) registry.sourceMissing("/proc/net/dev", "network interfaces other than loopback");
  else registry.sourceFound("/proc/net/dev", "interfaces " + found);
}

}  // namespace senscope::linux_monitor
