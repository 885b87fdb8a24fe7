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
  if (size_ == 0 || sample.time > held(size_ - 1).time) {
    const bool stepsBack =
        size_ > 0 && (sample.count < held(size_ - 1).count || sample.base < held(size_ - 1).base);
    if (!counted_) {
      totalCount_ = sample.count;
      totalBase_ = sample.base;
      counted_ = true;
    } else if (size_ > 0 && !stepsBack) {
      grow(totalCount_, sample.count - held(size_ - 1).count);
      grow(totalBase_, sample.base - held(size_ - 1).base);
    }
    if (stepsBack) size_ = 0;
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

void WindowStore::useRoot(const std::string& root) {
  std::lock_guard<std::mutex> alone(lock_);
  if (root == root_) return;
  root_ = root;
  windows_.clear();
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
