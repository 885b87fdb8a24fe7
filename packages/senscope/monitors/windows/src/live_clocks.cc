#include "live_clocks.h"

#include <cstdlib>
#include <map>

namespace senscope::windows_monitor {

namespace {

// The flat number of the processor an instance names, or nothing for a
// total or a name of another form.
std::optional<std::size_t> processorOf(const std::string& instance, const std::vector<unsigned>& groupSizes) {
  const auto comma = instance.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 == instance.size()) return std::nullopt;
  const auto digits = [](const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; };
  const std::string group = instance.substr(0, comma), number = instance.substr(comma + 1);
  if (!digits(group) || !digits(number) || group.size() > 4 || number.size() > 4) return std::nullopt;
  const auto g = static_cast<std::size_t>(std::atoi(group.c_str()));
  const auto n = static_cast<unsigned>(std::atoi(number.c_str()));
  if (g >= groupSizes.size() || n >= groupSizes[g]) return std::nullopt;
  std::size_t first = 0;
  for (std::size_t i = 0; i < g; ++i) first += groupSizes[i];
  return first + n;
}

std::map<std::size_t, double> byProcessor(const std::vector<CounterItem>& items, const std::vector<unsigned>& groupSizes) {
  std::map<std::size_t, double> values;
  for (const CounterItem& item : items) {
    if (!item.value) continue;
    if (const auto p = processorOf(item.instance, groupSizes)) values[*p] = *item.value;
  }
  return values;
}

}  // namespace

std::vector<double> clocksFromCounters(const std::vector<CounterItem>& frequency,
                                       const std::vector<CounterItem>& performance,
                                       const std::vector<unsigned>& groupSizes, std::size_t processors) {
  std::vector<double> clocks(processors, 0.0);
  const auto mhz = byProcessor(frequency, groupSizes);
  const auto percent = byProcessor(performance, groupSizes);
  for (const auto& [p, nominal] : mhz) {
    const auto share = percent.find(p);
    if (p < processors && share != percent.end() && nominal > 0 && share->second > 0) {
      clocks[p] = nominal * share->second / 100.0;
    }
  }
  return clocks;
}

}  // namespace senscope::windows_monitor
