#include "windows_counters.h"

// After pdh.h.
#include <pdhmsg.h>

namespace senscope::windows_monitor {

CounterQuery::CounterQuery(const SystemFunctions& functions) : functions_(functions) {
  const SystemFunctions& f = functions_;
  if (!f.pdhOpenQuery || !f.pdhAddEnglishCounter || !f.pdhCollectQueryData || !f.pdhGetFormattedCounterArray ||
      !f.pdhCloseQuery) {
    failure_ = "PDH functions not found in pdh.dll";
    return;
  }
  const PDH_STATUS status = f.pdhOpenQuery(nullptr, 0, &query_);
  if (status != ERROR_SUCCESS) {
    query_ = nullptr;
    failure_ = "PdhOpenQuery failed, " + statusText(static_cast<LONG>(status));
  }
}

CounterQuery::~CounterQuery() {
  if (query_) functions_.pdhCloseQuery(query_);
}

PDH_HCOUNTER CounterQuery::add(const wchar_t* path) {
  if (!query_) return nullptr;
  PDH_HCOUNTER counter = nullptr;
  const PDH_STATUS status = functions_.pdhAddEnglishCounter(query_, path, 0, &counter);
  if (status == ERROR_SUCCESS) return counter;
  failure_ = "counter not found, " + statusText(static_cast<LONG>(status));
  return nullptr;
}

bool CounterQuery::collect() {
  if (!query_) return false;
  const PDH_STATUS status = functions_.pdhCollectQueryData(query_);
  if (status == ERROR_SUCCESS) return true;
  failure_ = "PdhCollectQueryData failed, " + statusText(static_cast<LONG>(status));
  return false;
}

Reply<std::vector<CounterItem>> CounterQuery::items(PDH_HCOUNTER counter) const {
  std::vector<unsigned char> buffer;
  DWORD size = 0, count = 0;
  PDH_STATUS status = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 4; ++attempt) {
    status = functions_.pdhGetFormattedCounterArray(
        counter, PDH_FMT_DOUBLE, &size, &count,
        buffer.empty() ? nullptr : reinterpret_cast<PPDH_FMT_COUNTERVALUE_ITEM_W>(buffer.data()));
    if (status != static_cast<PDH_STATUS>(PDH_MORE_DATA)) break;
    buffer.assign(size, 0);
  }
  if (status != ERROR_SUCCESS) {
    return Reply<std::vector<CounterItem>>::failed("PdhGetFormattedCounterArray failed, " +
                                                   statusText(static_cast<LONG>(status)));
  }
  std::vector<CounterItem> items;
  const auto* values = reinterpret_cast<const PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  for (DWORD i = 0; i < count && !buffer.empty(); ++i) {
    CounterItem item{utf8(values[i].szName), std::nullopt};
    if (values[i].FmtValue.CStatus == ERROR_SUCCESS) item.value = values[i].FmtValue.doubleValue;
    items.push_back(std::move(item));
  }
  return {std::move(items), {}};
}

}  // namespace senscope::windows_monitor
