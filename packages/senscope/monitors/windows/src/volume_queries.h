#pragma once
// Questions about volumes' space, asked off the pass: each runs on a thread
// of its own, one at a time per volume, and a pass gives the latest answer.
// A scan waits for the answers to the questions it asked, at most
// kBudgetSeconds, so a volume that hangs (a network drive gone away) holds
// neither a pass nor, after its first, a scan. A thread inside a hung call
// keeps only what it answers into, and ends when the call returns.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "system_source.h"

namespace senscope::windows_monitor {

class VolumeQueries {
 public:
  static constexpr double kBudgetSeconds = 0.05;
  // Answers are asked again once they are this old.
  static constexpr double kRenewSeconds = 1.0;

  struct Answer {
    double time = 0;
    Reply<VolumeSpace> reply;
  };

  // Asks again for each root whose answer is older than kRenewSeconds (or
  // that has none) and has no question under way; with `wait`, waits for
  // those questions, at most the budget.
  void ask(const std::vector<std::string>& roots, double now, const std::function<VolumeQuery(const std::string&)>& make,
           bool wait);
  std::optional<Answer> latest(const std::string& root) const;
  // Forgets the roots not in `roots` (a question under way ends unheard).
  void keepOnly(const std::vector<std::string>& roots);

 private:
  struct Slot {
    bool asking = false;
    std::optional<Answer> answer;
  };
  struct Shared {
    std::mutex lock;
    std::condition_variable answered;
    std::unordered_map<std::string, std::shared_ptr<Slot>> slots;
  };

  void startQuery(std::shared_ptr<Slot> slot, VolumeQuery query, double now);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace senscope::windows_monitor
