#include "sensor_monitor.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "monitor_library.h"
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
  auto reference = std::make_unique<Napi::FunctionReference>(Napi::Persistent(constructor));
  env.SetInstanceData(reference.get());
  reference.release();  // owned by the environment from here on
  exports.Set("senscope", constructor);
}

SensorMonitor::SensorMonitor(const Napi::CallbackInfo& info) : ObjectWrap<SensorMonitor>(info) {}

SensorMonitor::~SensorMonitor() {
  // Held requests keep this object alive, so normally none are left here; at
  // environment teardown their cleanup hooks have freed them already. Free
  // any stragglers without settling them.
  for (WaitingRequest* request : std::exchange(waiting_, {})) {
    napi_remove_env_cleanup_hook(Env(), &SensorMonitor::dropWaiting, request);
    delete request;
  }
}

// ---- requests --------------------------------------------------------------

void SensorMonitor::initialise() {
  MonitorLibrary& library = MonitorLibrary::process();
  if (!library.bind()) {
    inited.store(false, std::memory_order_release);
    return;
  }
  const bool opened = library.reopen(openFlags) == 0;
  inited.store(opened, std::memory_order_release);
}

std::string SensorMonitor::statusPass() {
  return runStatusPass(MonitorLibrary::process(), excludedDevices, devicesScreened);
}

void SensorMonitor::WaitForInit(WaitingRequest* request) {
  if (initialised()) {
    try {
      request->Queue();
    } catch (...) {
      delete request;
      throw;
    }
    return;
  }
  const napi_status status =
      napi_add_env_cleanup_hook(Env(), &SensorMonitor::dropWaiting, request);
  if (status != napi_ok) {
    delete request;
    throw Napi::Error::New(Env());
  }
  waiting_.push_back(request);
}

void SensorMonitor::resumeWaiting() {
  std::vector<WaitingRequest*> ready = std::exchange(waiting_, {});
  for (WaitingRequest* request : ready) {
    napi_remove_env_cleanup_hook(Env(), &SensorMonitor::dropWaiting, request);
    try {
      request->Queue();
    } catch (const Napi::Error&) {
      // Queueing fails only when the environment is going away; the request
      // can never run, so it is dropped without settling.
      delete request;
    }
  }
}

// Environment teardown: a held request is freed without settling.
void SensorMonitor::dropWaiting(void* arg) {
  auto* request = static_cast<WaitingRequest*>(arg);
  request->owner()->forgetWaiting(request);
  delete request;
}

void SensorMonitor::forgetWaiting(WaitingRequest* request) {
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), request), waiting_.end());
}

template <typename Worker>
Napi::Value SensorMonitor::startWaitingRequest(const Napi::CallbackInfo& info) {
  auto* worker = new Worker(info.Env(), this, Napi::Persistent(Value()));
  Napi::Promise promise = worker->promise();
  WaitForInit(worker);
  return promise;
}

Napi::Value SensorMonitor::Init(const Napi::CallbackInfo& info) {
  openFlags.store(info[0].As<Napi::Number>().Uint32Value());
  auto* worker = new InitWorker(info.Env(), this, Napi::Persistent(Value()));
  Napi::Promise promise = worker->promise();
  try {
    worker->Queue();
  } catch (...) {
    delete worker;
    throw;
  }
  return promise;
}

Napi::Value SensorMonitor::Status(const Napi::CallbackInfo& info) {
  return startWaitingRequest<UpdateStatusWorker>(info);
}

Napi::Value SensorMonitor::Details(const Napi::CallbackInfo& info) {
  return startWaitingRequest<DetailsWorker>(info);
}

// ---- synchronous methods ---------------------------------------------------

Napi::Value SensorMonitor::IsInited(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), inited.load(std::memory_order_acquire));
}

Napi::Value SensorMonitor::Spec(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), true);
}

Napi::Value SensorMonitor::DeInit(const Napi::CallbackInfo& info) {
  Napi::Boolean result = Napi::Boolean::New(info.Env(), true);
  if (inited.load(std::memory_order_acquire)) {
    // Waits only for calls already inside the library to leave it.
    MonitorLibrary::process().close();
    inited.store(false, std::memory_order_release);
  }
  return result;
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

Napi::Value SensorMonitor::SetLogHandler(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (logHandler.IsEmpty()) logHandler = Napi::Persistent(Napi::Object::New(env));
  logHandler.Value().Set("handler", info[0]);
  return env.Undefined();
}

}  // namespace senscope
