// Live clocks from the Processor Information counters' instances, as a
// machine of two processor groups names them.
#include <gtest/gtest.h>

#include "live_clocks.h"

namespace senscope::windows_monitor {
namespace {

TEST(LiveClocks, FrequencyTimesPerformanceByGroupAndNumberTotalsLeftOut) {
  // 48 + 16 processors: "1,3" is processor 51.
  const std::vector<CounterItem> frequency = {
      {"0,0", 2400}, {"0,47", 2400}, {"1,3", 2400}, {"0,_Total", 2400}, {"_Total", 2400},
      {"1,15", 2400}, {"1,16", 2400} /* beyond the group */, {"x,1", 2400}, {"0,1", std::nullopt}};
  const std::vector<CounterItem> performance = {
      {"0,0", 150}, {"0,47", 50}, {"1,3", 112.5}, {"0,_Total", 100}, {"_Total", 100},
      {"1,16", 100}, {"x,1", 100}, {"0,1", 100}};
  const std::vector<double> clocks = clocksFromCounters(frequency, performance, {48, 16}, 64);
  ASSERT_EQ(clocks.size(), 64u);
  EXPECT_DOUBLE_EQ(clocks[0], 3600);
  EXPECT_DOUBLE_EQ(clocks[47], 1200);
  EXPECT_DOUBLE_EQ(clocks[51], 2700);
  EXPECT_DOUBLE_EQ(clocks[1], 0);   // no frequency value yet
  EXPECT_DOUBLE_EQ(clocks[63], 0);  // "1,15" has no performance value
  double others = 0;
  for (std::size_t p = 0; p < clocks.size(); ++p) {
    if (p != 0 && p != 47 && p != 51) others += clocks[p];
  }
  EXPECT_EQ(others, 0);
}

}  // namespace
}  // namespace senscope::windows_monitor
