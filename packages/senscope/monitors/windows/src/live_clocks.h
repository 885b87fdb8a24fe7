#pragma once
// The clock each logical processor runs at now, from the Processor
// Information counters: Processor Frequency (the nominal MHz) times
// % Processor Performance / 100, as Task Manager shows it. Their instances
// are named "<group>,<number in group>" ("0,5", "1,0"), beside totals
// ("_Total", "0,_Total") that are left out. Portable: the counters' values
// come in as plain items.
#include <optional>
#include <string>
#include <vector>

namespace senscope::windows_monitor {

// One instance of a counter, without a value where the counter had none.
struct CounterItem {
  std::string instance;
  std::optional<double> value;
};

// MHz per processor numbered flat in group order (`groupSizes` in order),
// 0 for a processor without both values.
std::vector<double> clocksFromCounters(const std::vector<CounterItem>& frequency,
                                       const std::vector<CounterItem>& performance,
                                       const std::vector<unsigned>& groupSizes, std::size_t processors);

}  // namespace senscope::windows_monitor
