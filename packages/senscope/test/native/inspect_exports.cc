// Exports of the test build: the shipped class, plus hooks that let tests see
// an instance's stored settings, drive a request whose work throws, throw
// standard exceptions where the host calls in, choose how requests run
// again after waiting, and have the host refuse work. The shipped addon never
// carries these.
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "environment_state.h"
#include "module_init.h"
#include "refuse_queueing.h"
#include "request_workers.h"
#include "sensor_monitor.h"

namespace senscope {

struct SensorMonitorInspector {
  static Napi::Value inspect(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    SensorMonitor* monitor = SensorMonitor::Unwrap(info[0].As<Napi::Object>());
    Napi::Object state = Napi::Object::New(env);
    state.Set("openFlags", monitor->openFlags);
    Napi::Array filters = Napi::Array::New(env);
    for (const std::string& filter : monitor->statusFilters) {
      filters.Set(filters.Length(), Napi::String::New(env, filter));
    }
    state.Set("statusFilters", filters);
    state.Set("maxSensorTimeout", monitor->maxSensorTimeout);
    state.Set("hasLogHandler", monitor->hasLogHandler);
    if (monitor->hasLogHandler) state.Set("logHandler", monitor->logHandlerValue());
    Napi::Array excluded = Napi::Array::New(env);
    for (std::int32_t device : monitor->excludedDevices.snapshot()) {
      excluded.Set(excluded.Length(), device);
    }
    state.Set("excludedDevices", excluded);
    state.Set("devicesScreened", monitor->devicesScreened.load());
    state.Set("inited", monitor->initialised());
    state.Set("waiting", static_cast<double>(monitor->waiting_.size()));
    return state;
  }
};

namespace {

// A request whose work throws a standard exception with the given message.
class ThrowingRequest final : public WaitingRequest {
 public:
  ThrowingRequest(Napi::Env env, SensorMonitor* monitor, std::string message)
      : WaitingRequest(env, "ThrowingWorker", monitor), message_(std::move(message)) {}

 protected:
  bool Run() override {
    result = "partial";
    throw std::runtime_error(message_);
  }

 private:
  std::string message_;
};

Napi::Value throwingRequest(const Napi::CallbackInfo& info) {
  SensorMonitor* monitor = SensorMonitor::Unwrap(info[0].As<Napi::Object>());
  auto request = std::make_unique<ThrowingRequest>(info.Env(), monitor,
                                                   info[1].As<Napi::String>().Utf8Value());
  Napi::Promise promise = request->promise();
  monitor->WaitForInit(std::move(request));
  return promise;
}

// Standard exceptions thrown where the host calls in: a method, and the
// completion of pool work. Both must reach JavaScript as errors.
Napi::Value throwInMethod(const Napi::CallbackInfo&) {
  throw std::bad_alloc();
}

class ThrowingCompletion final : public Napi::AsyncWorker {
 public:
  explicit ThrowingCompletion(Napi::Env env) : Napi::AsyncWorker(env, "ThrowingCompletion") {}

 protected:
  void Execute() override {}
  void OnOK() override { throw std::runtime_error("thrown in a completion"); }
};

Napi::Value throwInCompletion(const Napi::CallbackInfo& info) {
  (new ThrowingCompletion(info.Env()))->Queue();
  return info.Env().Undefined();
}

// rerunsCompletedWork([value]): whether requests of this environment that go
// back to wait run again on their own work item (true) or on a new one
// (false). Returns the setting as it was; a boolean argument replaces it for
// requests made from then on.
Napi::Value rerunsCompletedWork(const Napi::CallbackInfo& info) {
  EnvironmentState& state = EnvironmentState::of(info.Env());
  const bool previous = state.rerunsCompletedWork();
  if (info[0].IsBoolean()) state.setRerunsCompletedWork(info[0].As<Napi::Boolean>().Value());
  return Napi::Boolean::New(info.Env(), previous);
}

// refuseQueueing(count): the host refuses the next `count` work items.
Napi::Value refuseQueueingExport(const Napi::CallbackInfo& info) {
  refuseQueueing(static_cast<int>(info[0].As<Napi::Number>().Int32Value()));
  return info.Env().Undefined();
}

}  // namespace

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  SensorMonitor::Export(env, exports);
  exports.Set("inspect", Napi::Function::New(env, SensorMonitorInspector::inspect));
  exports.Set("throwingRequest", Napi::Function::New(env, throwingRequest));
  exports.Set("throwInMethod", Napi::Function::New(env, throwInMethod));
  exports.Set("throwInCompletion", Napi::Function::New(env, throwInCompletion));
  exports.Set("rerunsCompletedWork", Napi::Function::New(env, rerunsCompletedWork));
  exports.Set("refuseQueueing", Napi::Function::New(env, refuseQueueingExport));
  return exports;
}

}  // namespace senscope
