#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <napi.h>

#include "excluded_devices.h"
#include "library_hold.h"
#include "wait_list.h"

namespace senscope {

class WaitingRequest;

// The native object behind each JavaScript "senscope" instance: its settings,
// its initialisation state, its device exclusion, and the requests waiting
// for it to be initialised.
class SensorMonitor : public Napi::ObjectWrap<SensorMonitor> {
 public:
  static constexpr std::uint32_t kDefaultMaxSensorTimeout = 2000;

  // Defines the class "senscope" for this environment and puts it on
  // exports. The environment's state (EnvironmentState) keeps a strong
  // reference to the constructor, deleted at its teardown.
  static void Export(Napi::Env env, Napi::Object exports);

  static constexpr std::uint32_t kDefaultOpenFlags = 0x80040;

  // Its hold of the library gives up the instance's share without closing.
  explicit SensorMonitor(const Napi::CallbackInfo& info);

  // Used by the request workers, on pool threads unless noted.
  bool initialised() const { return hold_.inited(); }
  // The instance's hold of the library, for the init request (JavaScript
  // thread).
  LibraryHold& libraryHold() { return hold_; }
  // One status pass; nothing when mayGoOn said no at a device boundary.
  // `progress` is called every few readings; `calls` counts the pass's
  // sections as its environment's calls inside the library.
  std::optional<std::string> statusPass(CallsInside& calls, const std::function<bool()>& mayGoOn,
                                        const std::function<void()>& progress);
  // JavaScript thread: takes the request over and waits for the instance to
  // be initialised: queues it now if it is, otherwise holds it, without a
  // pool thread, until an init succeeds.
  void WaitForInit(std::unique_ptr<WaitingRequest> request);
  // JavaScript thread, after an init completed with the instance
  // initialised: queues every held request.
  void resumeWaiting();
  // JavaScript thread: frees every held request without settling it.
  void dropWaiting();

 private:
  friend struct SensorMonitorInspector;

  static Napi::Function DefineClass(Napi::Env env);
  // Lets only a construction with `new` (or a subclass's) through, on every
  // host: some report a new target even for a plain call.
  static const Napi::CallbackInfo& constructCall(const Napi::CallbackInfo& info);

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
  static std::optional<platform::NativePath> namedLibraryFile(const Napi::Value& options);
  // The value last given to setLogHandler, or empty before the first call.
  Napi::Value logHandlerValue();

  // The log handler lives on the instance's own JavaScript object, as an own
  // property under a key no script is given, so the collector traces it like
  // any other property: a handler that refers back to its instance does not
  // keep it alive. Only when that property cannot be defined (the object was
  // frozen before the first call) is it held by a reference instead.
  bool hasLogHandler = false;
  Napi::ObjectReference logHandler;
  std::set<std::string> statusFilters;
  ExcludedDevices excludedDevices;
  std::atomic<bool> devicesScreened{false};
  std::uint32_t maxSensorTimeout = kDefaultMaxSensorTimeout;
  // The flags of the latest init() call; each open uses its own call's.
  std::uint32_t openFlags = kDefaultOpenFlags;

  // `inited` and the instance's share of the library, shared with the opens
  // and closes it has queued. Made before the list, which reads `inited`.
  LibraryHold hold_;
  WaitList waiting_;
};

}  // namespace senscope
