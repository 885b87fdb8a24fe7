#include "counter_window.h"

#include <limits>

namespace senscope::linux_monitor {

namespace {

// A total grows by each change and stops at 2^64 - 1 rather than wrap.
void grow(std::uint64_t& total, std::uint64_t change) {
  if (__builtin_add_overflow(total, change, &total)) total = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

CounterWindow::Change CounterWindow::add(const CounterSample& sample) {
  std::lock_guard<std::mutex> alone(lock_);
  const bool newer = !counted_ || sample.time > newest_.time;
  if (newer) {
    if (!counted_) {
      totalCount_ = sample.count;
      totalBase_ = sample.base;
      counted_ = true;
    } else if (sample.count >= newest_.count && sample.base >= newest_.base) {
      grow(totalCount_, sample.count - newest_.count);
      grow(totalBase_, sample.base - newest_.base);
    }
    newest_ = sample;
  }
  if (newer || size_ == 0) {
    if (size_ > 0 && (sample.count < held(size_ - 1).count || sample.base < held(size_ - 1).base)) size_ = 0;
    if (size_ >= 2 && sample.time - held(size_ - 2).time < kSpacing) --size_;
    if (size_ == kMaxSamples) {
      first_ = (first_ + 1) % kMaxSamples;
      --size_;
    }
    held(size_++) = sample;
  }
  const CounterSample latest = held(size_ - 1);
  // The start: the newest sample at least a window old, or the oldest held.
  std::size_t start = 0;
  while (start + 1 < size_ && latest.time - held(start + 1).time >= kSeconds) ++start;
  first_ = (first_ + start) % kMaxSamples;
  size_ -= start;
  const CounterSample& first = held(0);
  return Change{latest.count - first.count, latest.base - first.base, latest.time - first.time, latest,
                totalCount_, totalBase_};
}

void CounterWindow::restart() {
  std::lock_guard<std::mutex> alone(lock_);
  size_ = 0;
}

double CounterWindow::ratePerSecond(const Change& change, double scale) {
  if (change.seconds <= 0) return 0;
  return static_cast<double>(change.count) * scale / change.seconds;
}

double CounterWindow::loadPercent(const Change& change) {
  if (change.base > 0) return 100.0 * static_cast<double>(change.count) / static_cast<double>(change.base);
  if (change.latest.base > 0) {
    return 100.0 * static_cast<double>(change.latest.count) / static_cast<double>(change.latest.base);
  }
  return 0;  // not a jiffy counted yet: nothing was busy
}

WindowStore& WindowStore::process() {
  // Never destroyed: a rescan may still be claiming windows at process exit.
  static WindowStore* store = new WindowStore();
  return *store;
}

bool WindowStore::open(const std::string& root, double now) {
  std::lock_guard<std::mutex> alone(lock_);
  bool begins = false;
  if (root != root_ || !opened_) {
    root_ = root;
    windows_.clear();
    begins = true;
  } else if (closedAt_ && now - *closedAt_ > kLongestClose) {
    for (auto& [key, window] : windows_) window->restart();
    begins = true;
  }
  opened_ = true;
  if (begins) historySince_ = now;
  closedAt_.reset();
  return begins;
}

void WindowStore::historyBegan(double time) {
  std::lock_guard<std::mutex> alone(lock_);
  historySince_ = time;
}

double WindowStore::historySince() {
  std::lock_guard<std::mutex> alone(lock_);
  return historySince_;
}

void WindowStore::closed(double now) {
  std::lock_guard<std::mutex> alone(lock_);
  closedAt_ = now;
}

std::shared_ptr<CounterWindow> WindowStore::claim(const std::string& key) {
  std::lock_guard<std::mutex> alone(lock_);
  std::shared_ptr<CounterWindow>& window = windows_[key];
  if (!window) window = std::make_shared<CounterWindow>();
  return window;
}

void WindowStore::keepOnly(const std::unordered_set<std::string>& keys) {
  std::lock_guard<std::mutex> alone(lock_);
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = keys.count(it->first) ? std::next(it) : windows_.erase(it);
  }
}

}  // namespace senscope::linux_monitor
