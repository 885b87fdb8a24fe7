// Exports of the test build: the shipped class, plus hooks that let tests see
// an instance's stored settings and drive a request whose work throws. The
// shipped addon never carries these.
#include <stdexcept>
#include <string>
#include <utility>

#include "module_init.h"
#include "request_workers.h"
#include "sensor_monitor.h"

namespace senscope {

struct SensorMonitorInspector {
  static Napi::Value inspect(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    SensorMonitor* monitor = SensorMonitor::Unwrap(info[0].As<Napi::Object>());
    Napi::Object state = Napi::Object::New(env);
    state.Set("openFlags", monitor->openFlags.load());
    Napi::Array filters = Napi::Array::New(env);
    for (const std::string& filter : monitor->statusFilters) {
      filters.Set(filters.Length(), Napi::String::New(env, filter));
    }
    state.Set("statusFilters", filters);
    state.Set("maxSensorTimeout", monitor->maxSensorTimeout);
    state.Set("hasLogHandler", !monitor->logHandler.IsEmpty());
    if (!monitor->logHandler.IsEmpty()) {
      state.Set("logHandler", monitor->logHandler.Value().Get("handler"));
    }
    Napi::Array excluded = Napi::Array::New(env);
    for (std::int32_t device : monitor->excludedDevices.snapshot()) {
      excluded.Set(excluded.Length(), device);
    }
    state.Set("excludedDevices", excluded);
    state.Set("devicesScreened", monitor->devicesScreened.load());
    state.Set("inited", monitor->inited.load());
    state.Set("waiting", static_cast<double>(monitor->waiting_.size()));
    return state;
  }
};

namespace {

// A request whose work throws a standard exception with the given message.
class ThrowingRequest final : public WaitingRequest {
 public:
  ThrowingRequest(Napi::Env env, SensorMonitor* monitor, Napi::ObjectReference instance,
                  std::string message)
      : WaitingRequest(env, "ThrowingWorker", monitor, std::move(instance)),
        message_(std::move(message)) {}

 protected:
  void Run() override {
    result = "partial";
    throw std::runtime_error(message_);
  }
  WaitingRequest* renew() override {
    return new ThrowingRequest(Env(), monitor, deferred, std::move(instance), message_);
  }

 private:
  ThrowingRequest(Napi::Env env, SensorMonitor* monitor, Napi::Promise::Deferred deferred,
                  Napi::ObjectReference instance, std::string message)
      : WaitingRequest(env, "ThrowingWorker", monitor, std::move(deferred), std::move(instance)),
        message_(std::move(message)) {}

  std::string message_;
};

Napi::Value throwingRequest(const Napi::CallbackInfo& info) {
  Napi::Object object = info[0].As<Napi::Object>();
  SensorMonitor* monitor = SensorMonitor::Unwrap(object);
  auto* request = new ThrowingRequest(info.Env(), monitor, Napi::Persistent(object),
                                      info[1].As<Napi::String>().Utf8Value());
  Napi::Promise promise = request->promise();
  monitor->WaitForInit(request);
  return promise;
}

}  // namespace

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  SensorMonitor::Export(env, exports);
  exports.Set("inspect", Napi::Function::New(env, SensorMonitorInspector::inspect));
  exports.Set("throwingRequest", Napi::Function::New(env, throwingRequest));
  return exports;
}

}  // namespace senscope
