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
#include "library_user.h"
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

  explicit SensorMonitor(const Napi::CallbackInfo& info);
  // Gives up the instance's share of the library without closing it.
  ~SensorMonitor() override;

  // Used by the request workers, on pool threads unless noted.
  bool initialised() const { return user_->inited.load(std::memory_order_acquire); }
  // The instance's side of the library's open state, for the init request.
  const std::shared_ptr<LibraryUser>& libraryUser() const { return user_; }
  // One status pass; nothing when mayGoOn said no at a device boundary.
  // `progress` is called every few readings.
  std::optional<std::string> statusPass(const std::function<bool()>& mayGoOn,
                                        const std::function<void()>& progress);
  // JavaScript thread: takes the request over; queues it now if the instance
  // is initialised, otherwise holds it, without a pool thread, until an init
  // succeeds.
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

  // `openFlags` and `inited`, shared with the opens and closes the instance
  // has queued.
  std::shared_ptr<LibraryUser> user_ = std::make_shared<LibraryUser>();
  // JavaScript thread: whether an init has been asked for since the last
  // deInit, so that the instance may hold a share of the library that a
  // deInit or the destructor must give up.
  bool mayHoldShare_ = false;

  WaitList waiting_;
};

}  // namespace senscope
