#include "counter_history.h"

namespace senscope::windows_monitor {

namespace {

bool continues(const Counters& before, const Counters& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (after[i] < before[i]) return false;
  }
  return true;
}

}  // namespace

void CounterHistory::add(double time, Counters counters) {
  std::lock_guard<std::mutex> alone(lock_);
  failed_ = false;
  if (samples_.empty() || totals_.size() != counters.size()) {
    samples_.clear();
    totals_ = counters;
  } else {
    if (time <= samples_.back().time) return;
    const Counters& last = samples_.back().counters;
    for (std::size_t i = 0; i < counters.size(); ++i) {
      totals_[i] += counters[i] >= last[i] ? counters[i] - last[i] : counters[i];
    }
    if (!continues(last, counters)) samples_.clear();
  }
  samples_.push_back({time, std::move(counters)});
  // Keep the newest sample at least the window older than the latest, and
  // everything after it.
  while (samples_.size() > 2 && time - samples_[1].time >= kWindowSeconds) samples_.pop_front();
}

void CounterHistory::failed() {
  std::lock_guard<std::mutex> alone(lock_);
  failed_ = true;
}

std::optional<CounterHistory::View> CounterHistory::view() const {
  std::lock_guard<std::mutex> alone(lock_);
  if (samples_.empty() || failed_) return std::nullopt;
  return View{samples_.front(), samples_.back(), totals_};
}

double CounterHistory::heldSeconds() const {
  std::lock_guard<std::mutex> alone(lock_);
  return samples_.empty() ? 0 : samples_.back().time - samples_.front().time;
}

std::shared_ptr<CounterHistory> HistoryStore::claim(const std::string& key) {
  std::lock_guard<std::mutex> alone(lock_);
  std::shared_ptr<CounterHistory>& history = histories_[key];
  if (!history) history = std::make_shared<CounterHistory>();
  return history;
}

void HistoryStore::keepOnly(const std::unordered_set<std::string>& keys) {
  std::lock_guard<std::mutex> alone(lock_);
  for (auto it = histories_.begin(); it != histories_.end();) {
    it = keys.count(it->first) ? std::next(it) : histories_.erase(it);
  }
}

}  // namespace senscope::windows_monitor
