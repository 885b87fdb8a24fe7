#include "request_workers.h"

#include <utility>

#include "details_text.h"
#include "monitor_library.h"
#include "sensor_monitor.h"

namespace senscope {

MonitorRequest::MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor,
                               Napi::ObjectReference instance)
    : MonitorRequest(env, resourceName, monitor, Napi::Promise::Deferred::New(env),
                     std::move(instance)) {}

MonitorRequest::MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor,
                               Napi::Promise::Deferred deferred, Napi::ObjectReference instance)
    : Napi::AsyncWorker(env, resourceName),
      deferred(std::move(deferred)),
      monitor(monitor),
      instance(std::move(instance)) {}

void MonitorRequest::OnError(const Napi::Error& error) {
  deferred.Reject(error.Value());
}

// ---- init ------------------------------------------------------------------

InitWorker::InitWorker(Napi::Env env, SensorMonitor* monitor, Napi::ObjectReference instance)
    : MonitorRequest(env, "InitWorker", monitor, std::move(instance)) {}

void InitWorker::Execute() {
  monitor->initialise();
}

void InitWorker::OnOK() {
  const bool inited = monitor->initialised();
  if (inited) monitor->resumeWaiting();
  deferred.Resolve(Napi::Boolean::New(Env(), inited));
}

// ---- requests that need an initialised instance ----------------------------

void WaitingRequest::Execute() {
  if (!monitor->initialised()) {
    mustWait_ = true;
    return;
  }
  Run();
}

void WaitingRequest::OnOK() {
  if (mustWait_) {
    monitor->WaitForInit(renew());
    return;
  }
  deferred.Resolve(Napi::String::New(Env(), result.data(), result.size()));
}

UpdateStatusWorker::UpdateStatusWorker(Napi::Env env, SensorMonitor* monitor,
                                       Napi::ObjectReference instance)
    : WaitingRequest(env, "UpdateStatusWorker", monitor, std::move(instance)) {}

UpdateStatusWorker::UpdateStatusWorker(Napi::Env env, SensorMonitor* monitor,
                                       Napi::Promise::Deferred deferred,
                                       Napi::ObjectReference instance)
    : WaitingRequest(env, "UpdateStatusWorker", monitor, std::move(deferred),
                     std::move(instance)) {}

void UpdateStatusWorker::Run() {
  result = monitor->statusPass();
}

WaitingRequest* UpdateStatusWorker::renew() {
  return new UpdateStatusWorker(Env(), monitor, deferred, std::move(instance));
}

DetailsWorker::DetailsWorker(Napi::Env env, SensorMonitor* monitor,
                             Napi::ObjectReference instance)
    : WaitingRequest(env, "DetailsWorker", monitor, std::move(instance)) {}

DetailsWorker::DetailsWorker(Napi::Env env, SensorMonitor* monitor,
                             Napi::Promise::Deferred deferred, Napi::ObjectReference instance)
    : WaitingRequest(env, "DetailsWorker", monitor, std::move(deferred), std::move(instance)) {}

void DetailsWorker::Run() {
  result = fetchDetailsText(MonitorLibrary::process());
}

WaitingRequest* DetailsWorker::renew() {
  return new DetailsWorker(Env(), monitor, deferred, std::move(instance));
}

}  // namespace senscope
