#include "monitor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <unordered_set>

#include "monitor_common/device_names.h"
#include "monitor_common/utf8_text.h"

namespace senscope::windows_monitor {

namespace {

// Lists kept for passes that began on them, beyond the latest one.
constexpr std::size_t kKeptListings = 16;

// The monitor, list and generation this thread's last GetDeviceCount fixed.
// Plain values: nothing to destroy when a pool thread ends.
struct PassOfThread {
  std::uint64_t monitor = 0;
  std::uint64_t generation = 0;
  const void* listing = nullptr;
};
thread_local PassOfThread passOfThread;

std::atomic<std::uint64_t> monitorIds{1};

// Gives each new device a name no other device in the list has; kept
// devices keep theirs.
void nameNewDevices(DeviceList& devices, const std::set<const Device*>& kept) {
  monitor_common::DeviceNames names;
  for (const auto& device : devices) {
    if (kept.count(device.get())) names.keep(device->name());
  }
  for (const auto& device : devices) {
    if (!kept.count(device.get())) device->rename(names.give(monitor_common::validUtf8WithoutZeros(device->name())));
  }
}

}  // namespace

Monitor::Monitor(std::unique_ptr<SystemSource> system, EntryGate& gate, HistoryStore& histories, Sampling sampling)
    : system_(std::move(system)), histories_(histories), id_(monitorIds++), gate_(gate) {
  facts_ = system_->facts();
  sources_.push_back(processorSource(*system_, facts_, histories_));
  sources_.push_back(memorySource(*system_));
  sources_.push_back(thermalSource(*system_));
  sources_.push_back(powerSource(*system_));
  sources_.push_back(diskSource(*system_, histories_));
  sources_.push_back(volumeSource(*system_));
  sources_.push_back(networkSource(*system_, histories_));
  for (auto& source : gpuSources(*system_)) sources_.push_back(std::move(source));
  {
    std::lock_guard<std::mutex> alone(scanning_);
    scan();
  }
  settleFirstWindow();
  if (sampling == Sampling::kThread) sampler_ = std::thread([this] { runSampler(); });
}

Monitor::~Monitor() {
  {
    std::lock_guard<std::mutex> stop(sampling_);
    stopping_ = true;
  }
  stopSampling_.notify_all();
  if (sampler_.joinable()) sampler_.join();
}

DeviceList Monitor::latestDevices() const {
  std::lock_guard<std::mutex> read(publishing_);
  return listings_.empty() ? DeviceList{} : listings_.back()->devices;
}

void Monitor::tick() {
  const double now = system_->monotonicSeconds();
  for (const auto& device : latestDevices()) device->tick(now);
}

void Monitor::settleFirstWindow() {
  double shortest = kFirstWindowSeconds;
  for (const auto& device : latestDevices()) shortest = std::min(shortest, device->heldSeconds());
  if (shortest >= kFirstWindowSeconds) return;
  system_->sleepFor(kFirstWindowSeconds - shortest);
  tick();
}

void Monitor::runSampler() {
  std::unique_lock<std::mutex> lock(sampling_);
  while (!stopSampling_.wait_for(lock, std::chrono::duration<double>(kTickSeconds), [this] { return stopping_; })) {
    lock.unlock();
    try {
      tick();
    } catch (...) {
      // A sample that could not be taken leaves the histories as they were.
    }
    lock.lock();
  }
}

void Monitor::scan() {
  KnownDevices known;
  DeviceList previous;
  {
    std::lock_guard<std::mutex> read(publishing_);
    if (!listings_.empty()) previous = listings_.back()->devices;
  }
  for (const auto& device : previous) known.emplace(device->identity(), device);
  DeviceList devices;
  for (const auto& source : sources_) source->scan(known, devices);
  std::set<const Device*> kept;
  for (const auto& device : devices) {
    if (auto it = known.find(device->identity()); it != known.end() && it->second == device) kept.insert(device.get());
  }
  nameNewDevices(devices, kept);
  std::unordered_set<std::string> identities;
  for (const auto& device : devices) identities.insert(device->identity());
  histories_.keepOnly(identities);
  lastScan_ = system_->monotonicSeconds();
  const bool changed = listings_.empty() || devices != previous;
  std::string details = composeDetails(devices);
  std::lock_guard<std::mutex> publish(publishing_);
  if (changed) listings_.push_back(std::make_unique<const Listing>(Listing{nextGeneration_++, std::move(devices)}));
  sole_.store(listings_.size() == 1 ? listings_.front().get() : nullptr, std::memory_order_release);
  details_ = std::move(details);
}

int Monitor::beginPass() {
  {
    std::lock_guard<std::mutex> alone(scanning_);
    const double now = system_->monotonicSeconds();
    if (now - lastScan_ >= kRescanSeconds || now < lastScan_) scan();
  }
  if (wantsTrim()) trim();
  std::lock_guard<std::mutex> read(publishing_);
  const Listing& latest = *listings_.back();
  passOfThread = {id_, latest.generation, &latest};
  return static_cast<int>(latest.devices.size());
}

const Monitor::Listing& Monitor::listingOfThisThread() const {
  if (const Listing* sole = sole_.load(std::memory_order_acquire)) return *sole;
  if (passOfThread.monitor == id_ && passOfThread.generation >= oldestKept_.load(std::memory_order_acquire)) {
    return *static_cast<const Listing*>(passOfThread.listing);
  }
  std::lock_guard<std::mutex> read(publishing_);
  return *listings_.back();
}

Device* Monitor::device(int index) const {
  const Listing& listing = listingOfThisThread();
  if (index < 0 || static_cast<std::size_t>(index) >= listing.devices.size()) return nullptr;
  return listing.devices[static_cast<std::size_t>(index)].get();
}

bool Monitor::wantsTrim() const {
  std::lock_guard<std::mutex> read(publishing_);
  return listings_.size() > kKeptListings || !retired_.empty();
}

void Monitor::trim() {
  std::deque<Retired> freed;  // destroyed once the lock is given back
  std::lock_guard<std::mutex> publish(publishing_);
  if (listings_.size() > kKeptListings) {
    // Out of use from now on: a caller that comes in after this sees the
    // new oldest generation. Those inside now came in during this period or
    // before, and may still hold what goes.
    oldestKept_.store(listings_[listings_.size() - kKeptListings]->generation);
    sole_.store(nullptr);
    const std::uint64_t period = gate_.period();
    while (listings_.size() > kKeptListings) {
      retired_.push_back({period, std::move(listings_.front())});
      listings_.pop_front();
    }
  }
  gate_.advance();
  while (!retired_.empty() && gate_.left(retired_.front().period)) {
    freed.push_back(std::move(retired_.front()));
    retired_.pop_front();
  }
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
    for (const std::string& line : lines) text += "  " + monitor_common::validUtf8WithoutZeros(line) + "\n";
  };
  section("Sources found:\n", found);
  section("Sources not found:\n", missing);
  return text;
}

}  // namespace senscope::windows_monitor
