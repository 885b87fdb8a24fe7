// Thermal zones from the performance counter High Precision Temperature of
// the Thermal Zone Information object (tenths of a kelvin) or, on older
// systems, its Temperature (kelvin). Reading them needs membership of Performance
// Monitor Users or read access to the Perflib key on some systems.
#include <vector>

#include "windows_readers.h"
// After pdh.h.
#include <pdhmsg.h>

namespace senscope::windows_monitor {

namespace {

constexpr const wchar_t* kHighPrecision = L"\\Thermal Zone Information(*)\\High Precision Temperature";
constexpr const wchar_t* kKelvin = L"\\Thermal Zone Information(*)\\Temperature";
}  // namespace

ThermalCounters::ThermalCounters(const SystemFunctions& functions) : functions_(functions) {
  const SystemFunctions& f = functions_;
  if (!f.pdhOpenQuery || !f.pdhAddEnglishCounter || !f.pdhCollectQueryData || !f.pdhGetFormattedCounterArray ||
      !f.pdhCloseQuery) {
    failure_ = "PDH functions not found in pdh.dll";
    return;
  }
  PDH_STATUS status = f.pdhOpenQuery(nullptr, 0, &query_);
  if (status != ERROR_SUCCESS) {
    query_ = nullptr;
    failure_ = "PdhOpenQuery failed, " + statusText(static_cast<LONG>(status));
    return;
  }
  status = f.pdhAddEnglishCounter(query_, kHighPrecision, 0, &counter_);
  if (status != ERROR_SUCCESS) {
    tenthsOfKelvin_ = false;
    status = f.pdhAddEnglishCounter(query_, kKelvin, 0, &counter_);
  }
  if (status != ERROR_SUCCESS) {
    counter_ = nullptr;
    failure_ = "counter not found, " + statusText(static_cast<LONG>(status));
  }
}

ThermalCounters::~ThermalCounters() {
  if (query_) functions_.pdhCloseQuery(query_);
}

Reply<std::vector<ThermalZone>> ThermalCounters::read() {
  if (!counter_) return Reply<std::vector<ThermalZone>>::failed(failure_);
  PDH_STATUS status = functions_.pdhCollectQueryData(query_);
  if (status != ERROR_SUCCESS) {
    return Reply<std::vector<ThermalZone>>::failed("PdhCollectQueryData failed, " + statusText(static_cast<LONG>(status)));
  }
  std::vector<unsigned char> buffer;
  DWORD size = 0, count = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    status = functions_.pdhGetFormattedCounterArray(
        counter_, PDH_FMT_DOUBLE, &size, &count,
        buffer.empty() ? nullptr : reinterpret_cast<PPDH_FMT_COUNTERVALUE_ITEM_W>(buffer.data()));
    if (status != static_cast<PDH_STATUS>(PDH_MORE_DATA)) break;
    buffer.assign(size, 0);
  }
  if (status != ERROR_SUCCESS) {
    return Reply<std::vector<ThermalZone>>::failed("PdhGetFormattedCounterArray failed, " +
                                                   statusText(static_cast<LONG>(status)));
  }
  std::vector<ThermalZone> zones;
  const auto* items = reinterpret_cast<const PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  for (DWORD i = 0; i < count && !buffer.empty(); ++i) {
    if (items[i].FmtValue.CStatus != ERROR_SUCCESS) continue;
    const double value = items[i].FmtValue.doubleValue;
    zones.push_back({utf8(items[i].szName), tenthsOfKelvin_ ? value / 10.0 : value});
  }
  return {std::move(zones), {}};
}

}  // namespace senscope::windows_monitor
