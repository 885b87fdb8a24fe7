#pragma once
// The change of a counter (and of the base it is measured against: CPU
// jiffies for loads) over a window of its own. Every refresh of every caller
// adds its sample to one history per counter, and each answer covers the
// most recent span of at least kSeconds that the history holds, or all of it
// while it is younger: so what a caller sees does not depend on how often
// anyone else refreshed. A counter or base that steps back (a reset, a wrap,
// a re-plugged device) starts the history again from that sample.
//
// Beside the window, each counter keeps a total that starts from the
// kernel's counter and only grows: a step back adds nothing, and the total
// goes on from where it was with the counter's later changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace senscope::linux_monitor {

struct CounterSample {
  double time = 0;          // monotonic seconds
  std::uint64_t count = 0;
  std::uint64_t base = 0;   // loads: total jiffies; rates: unused
};

class CounterWindow {
 public:
  static constexpr double kSeconds = 1.0;
  // Samples closer than this to the one before the newest replace the newest,
  // so a caller refreshing every millisecond keeps the history short.
  static constexpr double kSpacing = kSeconds / 16;
  // Any three samples held span at least kSpacing, and all but the first lie
  // within kSeconds of the newest: at most 2 * 16 + 3 are held.
  static constexpr std::size_t kMaxSamples = 40;

  struct Change {
    std::uint64_t count = 0;
    std::uint64_t base = 0;
    double seconds = 0;
    CounterSample latest;
    // The totals of count and base at the newest sample held.
    std::uint64_t totalCount = 0;
    std::uint64_t totalBase = 0;
  };

  // Adds a sample and answers the change over the window that ends at the
  // newest sample held. A sample older than the newest (a slower caller's
  // read) only gets that answer.
  Change add(const CounterSample& sample);

  // Forgets the samples, keeping the totals: the next sample starts the
  // window again (an open after the library was closed for a while).
  void restart();

  // The answers as readings: a rate per second, times scale; a load in
  // percent, since boot (the counters' own totals) when the window holds no
  // change of the base, as in a tree whose files never move.
  static double ratePerSecond(const Change& change, double scale);
  static double loadPercent(const Change& change);

 private:
  // The i-th sample held, oldest first.
  CounterSample& held(std::size_t i) { return samples_[(first_ + i) % kMaxSamples]; }

  // A ring inside the window itself: adding never allocates, and a refresh
  // touches one block of memory per window.
  std::mutex lock_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
  std::array<CounterSample, kMaxSamples> samples_;
  // The totals, whether any sample gave them a start yet, and the newest
  // sample added, which the next one is counted from.
  bool counted_ = false;
  CounterSample newest_;
  std::uint64_t totalCount_ = 0;
  std::uint64_t totalBase_ = 0;
};

// The windows of one root, by key ("disk sda read"), kept across closes and
// reopens so that an init of one caller does not restart the windows of the
// others. Each scan claims the keys of its devices; the windows of devices
// that left are dropped when a scan's list replaces the one before.
class WindowStore {
 public:
  static WindowStore& process();

  // A close longer than this leaves no sample that says anything of now.
  static constexpr double kLongestClose = 2 * CounterWindow::kSeconds;

  // At open: forgets everything when the root is not the one the windows
  // were for, and every window's samples (not its totals) when the library
  // was closed for longer than kLongestClose. True when the histories begin
  // at this open: its scan's samples are their first, and historyBegan
  // then says when the scan ended.
  bool open(const std::string& root, double now);
  void historyBegan(double time);
  // When the open that the histories go on from ended its scan.
  double historySince();
  void closed(double now);
  std::shared_ptr<CounterWindow> claim(const std::string& key);
  void keepOnly(const std::unordered_set<std::string>& keys);

 private:
  std::mutex lock_;
  std::string root_;
  bool opened_ = false;
  double historySince_ = 0;
  std::optional<double> closedAt_;
  std::unordered_map<std::string, std::shared_ptr<CounterWindow>> windows_;
};

// The keys one scan claimed, so that the store can drop the others once that
// scan's list is in use.
class WindowClaims {
 public:
  std::shared_ptr<CounterWindow> claim(const std::string& key) {
    keys_.insert(key);
    return WindowStore::process().claim(key);
  }
  const std::unordered_set<std::string>& keys() const { return keys_; }

 private:
  std::unordered_set<std::string> keys_;
};

}  // namespace senscope::linux_monitor
