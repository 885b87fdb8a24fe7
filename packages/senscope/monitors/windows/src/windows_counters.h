#pragma once
// A performance-counter query of pdh.dll, opened once and closed with the
// object, and the values of a wildcard counter's instances.
#include <string>
#include <vector>

#include "live_clocks.h"
#include "system_functions.h"
#include "system_source.h"

namespace senscope::windows_monitor {

class CounterQuery {
 public:
  explicit CounterQuery(const SystemFunctions& functions);
  ~CounterQuery();
  CounterQuery(const CounterQuery&) = delete;
  CounterQuery& operator=(const CounterQuery&) = delete;

  // Adds the counter by its English path; null with `failure` set when the
  // system has no such counter.
  PDH_HCOUNTER add(const wchar_t* path);
  // Collects every counter of the query; false with `failure` set.
  bool collect();
  // The instances of a counter as of the last collect; an instance without
  // a valid value (a rate before its second collect) has none.
  Reply<std::vector<CounterItem>> items(PDH_HCOUNTER counter) const;

  const std::string& failure() const { return failure_; }

 private:
  const SystemFunctions& functions_;
  PDH_HQUERY query_ = nullptr;
  std::string failure_;
};

}  // namespace senscope::windows_monitor
