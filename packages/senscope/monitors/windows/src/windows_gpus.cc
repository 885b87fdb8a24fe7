#include "windows_gpus.h"

#include <dxgi.h>

#include <cstdio>

namespace senscope::windows_monitor {

namespace {

using CreateDxgiFactory1Function = HRESULT WINAPI(REFIID, void**);

// The counters' form of a LUID: "0x<high>_0x<low>", 8 hex digits each, in
// lower case as the instances are compared.
std::string luidText(const LUID& luid) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08lx_0x%08lx", static_cast<unsigned long>(luid.HighPart),
                static_cast<unsigned long>(luid.LowPart));
  return text;
}

// Every hardware adapter DXGI lists, by LUID; none where DXGI is missing or
// fails (no display).
std::map<std::string, GpuAdapterDescription> adapterDescriptions() {
  std::map<std::string, GpuAdapterDescription> adapters;
  SystemLibrary dxgi(L"dxgi.dll");
  auto* create = dxgi.function<CreateDxgiFactory1Function>("CreateDXGIFactory1");
  IDXGIFactory1* factory = nullptr;
  if (!create || FAILED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) || !factory) return adapters;
  IDXGIAdapter1* adapter = nullptr;
  for (UINT index = 0; index < 64 && factory->EnumAdapters1(index, &adapter) == S_OK; ++index) {
    DXGI_ADAPTER_DESC1 description{};
    if (SUCCEEDED(adapter->GetDesc1(&description)) && !(description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)) {
      description.Description[127] = L'\0';
      adapters[luidText(description.AdapterLuid)] = {utf8(description.Description), description.VendorId,
                                                      description.DeviceId, description.SubSysId};
    }
    adapter->Release();
  }
  factory->Release();
  return adapters;
}

void take(const Reply<std::vector<CounterItem>>& items, std::vector<CounterInstance>& into) {
  if (!items.value) return;
  for (const CounterItem& item : *items.value) {
    if (item.value) into.push_back({item.instance, *item.value});
  }
}

}  // namespace

GpuCounters::GpuCounters(const SystemFunctions& functions) : query_(functions) {
  engines_ = query_.add(L"\\GPU Engine(*)\\Utilization Percentage");
  if (!engines_) return;
  dedicated_ = query_.add(L"\\GPU Adapter Memory(*)\\Dedicated Usage");
  shared_ = query_.add(L"\\GPU Adapter Memory(*)\\Shared Usage");
  // A rate counter has its first value at the second collect.
  query_.collect();
}

Reply<GpuCounterAnswer> GpuCounters::read() {
  if (!engines_) return Reply<GpuCounterAnswer>::failed(query_.failure());
  if (!query_.collect()) return Reply<GpuCounterAnswer>::failed(query_.failure());
  if (!named_) {
    adapters_ = adapterDescriptions();
    named_ = true;
  }
  GpuCounterAnswer answer;
  take(query_.items(engines_), answer.engineUtilization);
  if (dedicated_) take(query_.items(dedicated_), answer.dedicatedUsage);
  if (shared_) take(query_.items(shared_), answer.sharedUsage);
  answer.adapters = adapters_;
  return {std::move(answer), {}};
}

}  // namespace senscope::windows_monitor
