#include "gpu_counters.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace senscope::windows_monitor {

namespace {

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isHex(const std::string& text, std::size_t from, std::size_t count) {
  if (from + count > text.size() || count == 0) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The digits after "<key>_" up to the next "_" or the end.
std::optional<std::string> field(const std::string& name, const std::string& key) {
  const std::size_t at = name.find(key + "_");
  if (at == std::string::npos || (at > 0 && name[at - 1] != '_')) return std::nullopt;
  const std::size_t from = at + key.size() + 1;
  const std::size_t end = std::min(name.find('_', from), name.size());
  const std::string digits = name.substr(from, end - from);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return digits;
}

bool usable(double value) { return std::isfinite(value) && value >= 0; }

}  // namespace

std::optional<GpuInstance> parseGpuInstance(const std::string& given) {
  const std::string name = lower(given);
  // luid_0xHHHHHHHH_0xLLLLLLLL: the LUID's high and low parts, 8 hex digits each.
  const std::size_t at = name.find("luid_0x");
  if (at == std::string::npos || (at > 0 && name[at - 1] != '_')) return std::nullopt;
  const std::size_t high = at + 7;
  if (!isHex(name, high, 8) || name.compare(high + 8, 3, "_0x") != 0 || !isHex(name, high + 11, 8)) return std::nullopt;
  GpuInstance instance;
  instance.luid = name.substr(high - 2, 21);
  const std::optional<std::string> phys = field(name, "phys");
  if (!phys) return std::nullopt;
  instance.adapter = instance.luid + " phys " + *phys;
  instance.engine = field(name, "eng").value_or("");
  return instance;
}

std::vector<GpuAdapterLoad> adapterLoads(const GpuCounterAnswer& answer) {
  std::vector<GpuAdapterLoad> adapters;
  auto adapterOf = [&](const GpuInstance& instance) -> GpuAdapterLoad& {
    for (GpuAdapterLoad& adapter : adapters) {
      if (adapter.adapter == instance.adapter) return adapter;
    }
    adapters.push_back({instance.adapter, instance.luid, std::nullopt, std::nullopt, std::nullopt});
    return adapters.back();
  };
  // Processes share an engine: their shares add up per engine.
  std::map<std::pair<std::string, std::string>, double> engines;
  for (const CounterInstance& item : answer.engineUtilization) {
    const std::optional<GpuInstance> instance = parseGpuInstance(item.instance);
    if (!instance || instance->engine.empty() || !usable(item.value)) continue;
    adapterOf(*instance);
    engines[{instance->adapter, instance->engine}] += item.value;
  }
  for (const auto& [key, percent] : engines) {
    for (GpuAdapterLoad& adapter : adapters) {
      if (adapter.adapter != key.first) continue;
      const double clamped = std::clamp(percent, 0.0, 100.0);
      adapter.load = std::max(adapter.load.value_or(0.0), clamped);
    }
  }
  for (const auto& [items, field] : {std::make_pair(&answer.dedicatedUsage, &GpuAdapterLoad::dedicatedBytes),
                                     std::make_pair(&answer.sharedUsage, &GpuAdapterLoad::sharedBytes)}) {
    for (const CounterInstance& item : *items) {
      const std::optional<GpuInstance> instance = parseGpuInstance(item.instance);
      if (!instance || !instance->engine.empty() || !usable(item.value)) continue;
      adapterOf(*instance).*field = item.value;
    }
  }
  return adapters;
}

std::set<std::string> adaptersOfGpus(const std::vector<GpuAdapterLoad>& adapters,
                                     const std::map<std::string, GpuAdapterDescription>& descriptions,
                                     const std::vector<monitor_common::NvmlPciIds>& gpus) {
  std::set<std::string> matched;
  std::vector<bool> taken(gpus.size(), false);
  for (const GpuAdapterLoad& adapter : adapters) {
    const auto described = descriptions.find(adapter.luid);
    if (described == descriptions.end()) continue;
    const monitor_common::NvmlPciIds ids{described->second.vendorId, described->second.deviceId,
                                         described->second.subSysId};
    for (std::size_t gpu = 0; gpu < gpus.size(); ++gpu) {
      if (taken[gpu] || !(gpus[gpu] == ids)) continue;
      taken[gpu] = true;
      matched.insert(adapter.adapter);
      break;
    }
  }
  return matched;
}

}  // namespace senscope::windows_monitor
