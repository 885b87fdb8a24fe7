#include "open_state.h"

#include <pthread.h>

#include <chrono>

#include "clock.h"

#include "sources.h"

namespace senscope::linux_monitor {

OpenState::OpenState(RootFolder root)
    : root_(std::move(root)),
      slowFiles_(std::make_shared<SlowFiles>(root_)),
      sources_(std::make_shared<PassSources>(slowFiles_)),
      texts_(slowFiles_) {
  WindowStore& windows = WindowStore::process();
  const bool historyBegins = windows.open(root_.folder(), monotonicSeconds());
  {
    // The census and the scan share one read of each source.
    const ScanPass onePass;
    census_ = deviceCensus(root_, *sources_);
    scan();
  }
  if (historyBegins) windows.historyBegan(monotonicSeconds());
  historySince_ = windows.historySince();
  rescanner_ = std::thread([this] {
    ::pthread_setname_np(::pthread_self(), "senscope-rescan");
    rescanUntilClosed();
  });
}

OpenState::~OpenState() {
  stopThreads();
  WindowStore::process().closed(monotonicSeconds());
}

void OpenState::stopThreads() {
  {
    std::lock_guard<std::mutex> stop(stopLock_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (rescanner_.joinable() && rescanner_.get_id() != std::this_thread::get_id()) rescanner_.join();
  slowFiles_->stop();
}

std::shared_ptr<const Registry> OpenState::devices() const {
  std::lock_guard<std::mutex> read(devicesLock_);
  return devices_;
}

void OpenState::scan() {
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

void OpenState::feedWindows() {
  const std::shared_ptr<const Registry> list = devices();
  for (int i = 0; list && i < list->count(); ++i) list->device(i)->feedWindows();
}

void OpenState::rescanUntilClosed() {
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
      const ScanPass onePass;
      DeviceCensus census = deviceCensus(root_, *sources_, &census_);
      census.keepUnanswered(census_);
      feedWindows();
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
