#include "monitor.h"

#include <atomic>
#include <set>
#include <string_view>

#include "reading_record.h"
#include "text.h"

namespace senscope::windows_monitor {

namespace {

// Listings kept for passes that began on them; at one rescan a second, a
// pass older than this many seconds moves on to the latest list.
constexpr std::size_t kKeptListings = 16;

// The monitor and listing this thread's last GetDeviceCount fixed. Plain
// numbers: nothing to destroy when a pool thread ends.
struct PassOfThread {
  std::uint64_t monitor = 0;
  std::uint64_t generation = 0;
};
thread_local PassOfThread passOfThread;

std::atomic<std::uint64_t> monitorIds{1};

// A status pass reads devices with these names once and skips them after
// that; none of ours is slow to read, so none may carry them.
bool screenedByStatusPass(std::string_view name) {
  for (std::string_view prefix : {"S.M.A.R.T.:", "Drive:", "Corsair Commander CORE"}) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// Gives each new device a name no other device in the list has; kept
// devices keep theirs.
void nameNewDevices(DeviceList& devices, const std::set<const Device*>& kept) {
  std::set<std::string> taken;
  for (const auto& device : devices) {
    if (kept.count(device.get())) taken.insert(device->name());
  }
  for (const auto& device : devices) {
    if (kept.count(device.get())) continue;
    std::string base = validUtf8(device->name());
    if (base.empty()) base = "Device";
    if (screenedByStatusPass(base)) base = "Sensors " + base;
    base = std::string(clipUtf8(base, senscope::kDeviceNameBytes - 16));
    std::string unique = base;
    for (int n = 2; taken.count(unique); ++n) unique = base + " " + std::to_string(n);
    taken.insert(unique);
    device->rename(unique);
  }
}

}  // namespace

Monitor::Monitor(std::unique_ptr<SystemSource> system) : system_(std::move(system)), id_(monitorIds++) {
  facts_ = system_->facts();
  sources_.push_back(processorSource(*system_, facts_));
  sources_.push_back(memorySource(*system_));
  sources_.push_back(thermalSource(*system_));
  sources_.push_back(powerSource(*system_));
  sources_.push_back(diskSource(*system_));
  sources_.push_back(networkSource(*system_));
  std::lock_guard<std::mutex> alone(scanning_);
  scan();
}

void Monitor::scan() {
  KnownDevices known;
  {
    std::lock_guard<std::mutex> read(publishing_);
    if (!listings_.empty()) {
      for (const auto& device : listings_.back()->devices) known.emplace(device->identity(), device);
    }
  }
  DeviceList devices;
  for (const auto& source : sources_) source->scan(known, devices);
  std::set<const Device*> kept;
  for (const auto& device : devices) {
    if (auto it = known.find(device->identity()); it != known.end() && it->second == device) kept.insert(device.get());
  }
  nameNewDevices(devices, kept);
  lastScan_ = system_->monotonicSeconds();
  auto listing = std::make_shared<Listing>(Listing{nextGeneration_++, std::move(devices)});
  std::string details = composeDetails(listing->devices);
  std::lock_guard<std::mutex> publish(publishing_);
  listings_.push_back(std::move(listing));
  if (listings_.size() > kKeptListings) listings_.pop_front();
  details_ = std::move(details);
}

int Monitor::beginPass() {
  {
    std::lock_guard<std::mutex> alone(scanning_);
    const double now = system_->monotonicSeconds();
    if (now - lastScan_ >= kRescanSeconds || now < lastScan_) scan();
  }
  std::lock_guard<std::mutex> read(publishing_);
  passOfThread = {id_, listings_.back()->generation};
  return static_cast<int>(listings_.back()->devices.size());
}

std::shared_ptr<const Monitor::Listing> Monitor::listingOfThisThread() const {
  std::lock_guard<std::mutex> read(publishing_);
  if (passOfThread.monitor == id_) {
    for (const auto& listing : listings_) {
      if (listing->generation == passOfThread.generation) return listing;
    }
  }
  return listings_.back();
}

std::shared_ptr<Device> Monitor::device(int index) const {
  const std::shared_ptr<const Listing> listing = listingOfThisThread();
  if (index < 0 || static_cast<std::size_t>(index) >= listing->devices.size()) return nullptr;
  return listing->devices[static_cast<std::size_t>(index)];
}

std::string Monitor::details() const {
  std::lock_guard<std::mutex> read(publishing_);
  return details_;
}

std::string Monitor::composeDetails(const DeviceList& devices) const {
  std::string text = "Windows sensors from system interfaces\n";
  text += "Windows: " + (facts_.windowsVersion.empty() ? std::string("version unknown") : facts_.windowsVersion) + "\n";
  text += "CPU: " + (facts_.processorName.empty() ? std::string("unknown model") : facts_.processorName) + "\n";
  text += "Devices: " + std::to_string(devices.size()) + "\n";
  for (const auto& device : devices) {
    text += "  " + device->name() + " (" + std::to_string(device->readingCount()) + " readings)\n";
  }
  std::vector<std::string> found, missing;
  for (const auto& source : sources_) {
    found.insert(found.end(), source->findings().found.begin(), source->findings().found.end());
    missing.insert(missing.end(), source->findings().missing.begin(), source->findings().missing.end());
  }
  const auto section = [&text](const char* title, const std::vector<std::string>& lines) {
    text += title;
    if (lines.empty()) text += "  none\n";
    for (const std::string& line : lines) text += "  " + validUtf8(line) + "\n";
  };
  section("Sources found:\n", found);
  section("Sources not found:\n", missing);
  return text;
}

}  // namespace senscope::windows_monitor
