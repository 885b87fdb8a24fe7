#include "sensor_monitor.h"

#include <utility>

#include "environment_state.h"
#include "monitor_library.h"
#include "platform/library_path.h"
#include "request_workers.h"
#include "status_pass.h"

namespace senscope {

Napi::Function SensorMonitor::DefineClass(Napi::Env env) {
  return ObjectWrap<SensorMonitor>::DefineClass(
      env, "senscope",
      {
          InstanceMethod<&SensorMonitor::Init>("init"),
          InstanceMethod<&SensorMonitor::IsInited>("isInited"),
          InstanceMethod<&SensorMonitor::Status>("status"),
          InstanceMethod<&SensorMonitor::Spec>("spec"),
          InstanceMethod<&SensorMonitor::Details>("details"),
          InstanceMethod<&SensorMonitor::DeInit>("deInit"),
          InstanceMethod<&SensorMonitor::SetStatusFilter>("setStatusFilter"),
          InstanceMethod<&SensorMonitor::SetMaxSensorTimeout>("setMaxSensorTimeout"),
          InstanceMethod<&SensorMonitor::SetLogHandler>("setLogHandler"),
      });
}

void SensorMonitor::Export(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor = DefineClass(env);
  EnvironmentState::install(env, constructor);
  exports.Set("senscope", constructor);
}

// A construction has a new target whose prototype is the new object's. A
// plain call, where a host reports a new target anyway, has the global
// object or the caller's receiver as `this`, which fails that test.
const Napi::CallbackInfo& SensorMonitor::constructCall(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Value newTarget = info.NewTarget();
  Napi::Value self = info.This();
  bool constructed = !newTarget.IsEmpty() && newTarget.IsFunction() && self.IsObject() &&
                     !self.StrictEquals(env.Global());
  if (constructed) {
    napi_value prototype = nullptr;
    NAPI_THROW_IF_FAILED(env, napi_get_prototype(env, self, &prototype), info);
    constructed = Napi::Value(env, prototype)
                      .StrictEquals(newTarget.As<Napi::Function>().Get("prototype"));
  }
  if (!constructed) {
    throw Napi::TypeError::New(env, "Class constructors cannot be invoked without 'new'");
  }
  return info;
}

SensorMonitor::SensorMonitor(const Napi::CallbackInfo& info)
    : ObjectWrap<SensorMonitor>(constructCall(info)),
      hold_(EnvironmentState::of(info.Env()).stopSignal()),
      waiting_(info.Env(), hold_.initedFlag()) {}

// ---- requests --------------------------------------------------------------

std::optional<std::string> SensorMonitor::statusPass(CallsInside& calls,
                                                    const std::function<bool()>& mayGoOn,
                                                    const std::function<void()>& progress) {
  return runStatusPass(MonitorLibrary::process(), excludedDevices, devicesScreened, mayGoOn,
                       progress, &calls);
}

void SensorMonitor::WaitForInit(std::unique_ptr<WaitingRequest> request) {
  waiting_.startOrHold(std::move(request));
}

void SensorMonitor::resumeWaiting() {
  waiting_.resume();
}

void SensorMonitor::dropWaiting() {
  waiting_.drop();
}

template <typename Worker>
Napi::Value SensorMonitor::startWaitingRequest(const Napi::CallbackInfo& info) {
  auto worker = std::make_unique<Worker>(info.Env(), this);
  Napi::Promise promise = worker->promise();
  WaitForInit(std::move(worker));
  return promise;
}

Napi::Value SensorMonitor::Init(const Napi::CallbackInfo& info) {
  // Checked here rather than left to the host's conversion, which some hosts
  // apply to any value.
  if (!info[0].IsNumber()) throw Napi::TypeError::New(info.Env(), "A number was expected");
  std::optional<platform::NativePath> file = namedLibraryFile(info[1]);
  openFlags = info[0].As<Napi::Number>().Uint32Value();
  auto worker = std::make_unique<InitWorker>(info.Env(), this);
  Napi::Promise promise = worker->promise();
  InitWorker::start(std::move(worker), openFlags, std::move(file));
  return promise;
}

// init's options: an object whose `library`, when not undefined, names the
// library file. A relative name is taken against the current directory of
// this moment. A second argument that is no object is ignored, as further
// arguments always were.
std::optional<platform::NativePath> SensorMonitor::namedLibraryFile(const Napi::Value& options) {
  Napi::Env env = options.Env();
  if (!options.IsObject()) return std::nullopt;
  const Napi::Value library = options.As<Napi::Object>().Get("library");
  if (library.IsUndefined()) return std::nullopt;
  if (!library.IsString()) {
    throw Napi::TypeError::New(env, "The library option must be a string: the path of the library file");
  }
  return platform::absoluteLibraryPath(library.As<Napi::String>());
}

Napi::Value SensorMonitor::Status(const Napi::CallbackInfo& info) {
  return startWaitingRequest<UpdateStatusWorker>(info);
}

Napi::Value SensorMonitor::Details(const Napi::CallbackInfo& info) {
  return startWaitingRequest<DetailsWorker>(info);
}

// ---- synchronous methods ---------------------------------------------------

Napi::Value SensorMonitor::IsInited(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), initialised());
}

Napi::Value SensorMonitor::Spec(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), true);
}

// Never waits: the instance is not initialised from here on, and every init
// of it asked for before is overridden. Giving up its share of the library
// (the close, when it was the last) is queued behind the closes and opens
// asked for earlier and runs on a pool thread, once the calls inside the
// library (at most one device of each running pass) are done. A pass of this
// instance sees the cleared flag at its next device and goes back to wait.
Napi::Value SensorMonitor::DeInit(const Napi::CallbackInfo& info) {
  hold_.release(info.Env());
  return Napi::Boolean::New(info.Env(), true);
}

Napi::Value SensorMonitor::SetStatusFilter(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsString()) {
    Napi::Error::New(env, "Expected an String").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  statusFilters.insert(info[0].As<Napi::String>().Utf8Value());
  return env.Undefined();
}

Napi::Value SensorMonitor::SetMaxSensorTimeout(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsNumber()) {
    Napi::Error::New(env, "Expected an Number").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  maxSensorTimeout = info[0].As<Napi::Number>().Uint32Value();
  return env.Undefined();
}

// Defined with napi_define_properties, which never consults the prototype
// chain, so accessors anywhere on it change nothing. No value makes this
// throw: when the property cannot be defined, a reference holds the value.
Napi::Value SensorMonitor::SetLogHandler(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Value handler = info[0];
  const napi_property_descriptor descriptor = {
      nullptr, EnvironmentState::of(env).logHandlerKey(), nullptr, nullptr, nullptr, handler,
      napi_writable, nullptr};
  if (napi_define_properties(env, Value(), 1, &descriptor) == napi_ok) {
    logHandler.Reset();
  } else {
    if (env.IsExceptionPending()) env.GetAndClearPendingException();
    Napi::Object holder = Napi::Object::New(env);
    const napi_property_descriptor held = {"value", nullptr, nullptr, nullptr, nullptr, handler,
                                           napi_default, nullptr};
    NAPI_THROW_IF_FAILED(env, napi_define_properties(env, holder, 1, &held), Napi::Value());
    logHandler = Napi::Persistent(holder);
  }
  hasLogHandler = true;
  return env.Undefined();
}

Napi::Value SensorMonitor::logHandlerValue() {
  Napi::Env env = Env();
  if (!hasLogHandler) return Napi::Value();
  napi_value value = nullptr;
  if (!logHandler.IsEmpty()) {
    NAPI_THROW_IF_FAILED(env, napi_get_named_property(env, logHandler.Value(), "value", &value),
                         Napi::Value());
  } else {
    napi_value key = EnvironmentState::of(env).logHandlerKey();
    NAPI_THROW_IF_FAILED(env, napi_get_property(env, Value(), key, &value), Napi::Value());
  }
  return Napi::Value(env, value);
}

}  // namespace senscope
