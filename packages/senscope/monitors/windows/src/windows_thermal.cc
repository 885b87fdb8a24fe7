// Thermal zones from the performance counter High Precision Temperature of
// the Thermal Zone Information object (tenths of a kelvin) or, on older
// systems, its Temperature (kelvin). Reading them needs membership of Performance
// Monitor Users or read access to the Perflib key on some systems.
#include <vector>

#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

constexpr const wchar_t* kHighPrecision = L"\\Thermal Zone Information(*)\\High Precision Temperature";
constexpr const wchar_t* kKelvin = L"\\Thermal Zone Information(*)\\Temperature";

}  // namespace

ThermalCounters::ThermalCounters(const SystemFunctions& functions) : query_(functions) {
  counter_ = query_.add(kHighPrecision);
  if (!counter_) {
    tenthsOfKelvin_ = false;
    counter_ = query_.add(kKelvin);
  }
}

Reply<std::vector<ThermalZone>> ThermalCounters::read() {
  if (!counter_) return Reply<std::vector<ThermalZone>>::failed(query_.failure());
  if (!query_.collect()) return Reply<std::vector<ThermalZone>>::failed(query_.failure());
  Reply<std::vector<CounterItem>> items = query_.items(counter_);
  if (!items.value) return Reply<std::vector<ThermalZone>>::failed(items.failure);
  std::vector<ThermalZone> zones;
  for (const CounterItem& item : *items.value) {
    if (item.value) zones.push_back({item.instance, tenthsOfKelvin_ ? *item.value / 10.0 : *item.value});
  }
  return {std::move(zones), {}};
}

ProcessorClockCounters::ProcessorClockCounters(const SystemFunctions& functions)
    : query_(functions), groupSizes_(readProcessorGroupSizes(functions)) {
  frequency_ = query_.add(L"\\Processor Information(*)\\Processor Frequency");
  if (frequency_) performance_ = query_.add(L"\\Processor Information(*)\\% Processor Performance");
  // A rate counter has its first value at the second collect.
  if (performance_) query_.collect();
}

Reply<std::vector<double>> ProcessorClockCounters::read(std::size_t processors) {
  if (!frequency_ || !performance_) return Reply<std::vector<double>>::failed(query_.failure());
  if (!query_.collect()) return Reply<std::vector<double>>::failed(query_.failure());
  const Reply<std::vector<CounterItem>> frequency = query_.items(frequency_);
  const Reply<std::vector<CounterItem>> performance = query_.items(performance_);
  if (!frequency.value) return Reply<std::vector<double>>::failed(frequency.failure);
  if (!performance.value) return Reply<std::vector<double>>::failed(performance.failure);
  return {clocksFromCounters(*frequency.value, *performance.value, groupSizes_, processors), {}};
}

}  // namespace senscope::windows_monitor
