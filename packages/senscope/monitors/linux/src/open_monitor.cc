#include "open_monitor.h"

#include <pthread.h>

#include <chrono>

#include "clock.h"

#include "sources.h"

namespace senscope::linux_monitor {

OpenMonitor::OpenMonitor(RootFolder root)
    : root_(std::move(root)),
      sources_(std::make_shared<PassSources>(root_)),
      slowFiles_(std::make_shared<SlowFiles>(root_)),
      texts_(slowFiles_) {
  WindowStore::process().useRoot(root_.folder());
  census_ = deviceCensus(root_);
  scan();
  rescanner_ = std::thread([this] {
    ::pthread_setname_np(::pthread_self(), "senscope-rescan");
    rescanUntilClosed();
  });
}

OpenMonitor::~OpenMonitor() { stopThreads(); }

void OpenMonitor::stopThreads() {
  {
    std::lock_guard<std::mutex> stop(stopLock_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (rescanner_.joinable() && rescanner_.get_id() != std::this_thread::get_id()) rescanner_.join();
  slowFiles_->stop();
}

std::shared_ptr<const Registry> OpenMonitor::devices() const {
  std::lock_guard<std::mutex> read(devicesLock_);
  return devices_;
}

void OpenMonitor::scan() {
  WindowClaims claims;
  std::vector<std::shared_ptr<FileSlot>> freshSlots;
  ScanTexts texts(slowFiles_);
  std::shared_ptr<Registry> found = scanDevices({root_, sources_, claims, slowFiles_, freshSlots, texts});
  slowFiles_->probe(freshSlots);
  texts_ = std::move(texts);
  std::string layout = found->layout();
  // The same devices with the same readings: the list in use stays, and with
  // it the values of its last refreshes.
  if (devices_ && layout == layout_) return;
  {
    std::lock_guard<std::mutex> replace(devicesLock_);
    devices_ = std::move(found);
  }
  layout_ = std::move(layout);
  WindowStore::process().keepOnly(claims.keys());
}

void OpenMonitor::rescanUntilClosed() {
  std::unique_lock<std::mutex> stop(stopLock_);
  double lastCensus = monotonicSeconds();
  while (!stopSignal_.wait_for(stop, std::chrono::duration<double>(kWakeSeconds), [this] { return stopping_; })) {
    // A census every round, or soon after a device's refresh found it gone
    // (at most one in kEarliestSeconds, should a device keep coming and going).
    const double since = monotonicSeconds() - lastCensus;
    if (since < kRescanSeconds && (since < kEarliestSeconds || !Device::rescanWanted().exchange(false))) continue;
    lastCensus = monotonicSeconds();
    stop.unlock();
    try {
      std::string census = deviceCensus(root_);
      if (census != census_ || texts_.lateAnswer()) {
        census_ = std::move(census);
        scan();
      }
    } catch (...) {
      // Out of memory in a rescan: the list in use stays until the next.
    }
    stop.lock();
  }
}

}  // namespace senscope::linux_monitor
