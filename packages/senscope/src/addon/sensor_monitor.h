#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <napi.h>

#include "excluded_devices.h"

namespace senscope {

class WaitingRequest;

// The native object behind each JavaScript "senscope" instance: its settings,
// its initialisation state, its device exclusion, and the requests waiting
// for it to be initialised.
class SensorMonitor : public Napi::ObjectWrap<SensorMonitor> {
 public:
  static constexpr std::uint32_t kDefaultOpenFlags = 0x80040;
  static constexpr std::uint32_t kDefaultMaxSensorTimeout = 2000;

  // Defines the class "senscope" for this environment and puts it on
  // exports. The environment keeps a strong reference to the constructor,
  // deleted at its teardown.
  static void Export(Napi::Env env, Napi::Object exports);

  explicit SensorMonitor(const Napi::CallbackInfo& info);
  ~SensorMonitor() override;

  // Used by the request workers, on pool threads unless noted.
  bool initialised() const { return inited.load(std::memory_order_acquire); }
  // Binds the library, closes and reopens it with openFlags, and records
  // whether the open succeeded.
  void initialise();
  std::string statusPass();
  // JavaScript thread: queues the request now if the instance is initialised,
  // otherwise holds it, without a pool thread, until an init succeeds.
  void WaitForInit(WaitingRequest* request);
  // JavaScript thread, after an init completed with the instance initialised:
  // queues every held request.
  void resumeWaiting();

 private:
  friend struct SensorMonitorInspector;

  static Napi::Function DefineClass(Napi::Env env);

  Napi::Value Init(const Napi::CallbackInfo& info);
  Napi::Value IsInited(const Napi::CallbackInfo& info);
  Napi::Value Status(const Napi::CallbackInfo& info);
  Napi::Value Spec(const Napi::CallbackInfo& info);
  Napi::Value Details(const Napi::CallbackInfo& info);
  Napi::Value DeInit(const Napi::CallbackInfo& info);
  Napi::Value SetStatusFilter(const Napi::CallbackInfo& info);
  Napi::Value SetMaxSensorTimeout(const Napi::CallbackInfo& info);
  Napi::Value SetLogHandler(const Napi::CallbackInfo& info);

  template <typename Worker>
  Napi::Value startWaitingRequest(const Napi::CallbackInfo& info);
  static void dropWaiting(void* request);
  void forgetWaiting(WaitingRequest* request);

  // The last value given to setLogHandler, kept in a holder object because
  // not every host can reference a primitive. Empty until the first call.
  Napi::ObjectReference logHandler;
  std::atomic<std::uint32_t> openFlags{kDefaultOpenFlags};
  std::set<std::string> statusFilters;
  ExcludedDevices excludedDevices;
  std::atomic<bool> inited{false};
  std::atomic<bool> devicesScreened{false};
  std::uint32_t maxSensorTimeout = kDefaultMaxSensorTimeout;

  // Requests held until an init succeeds; JavaScript thread only.
  std::vector<WaitingRequest*> waiting_;
};

}  // namespace senscope
