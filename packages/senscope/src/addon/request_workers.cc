#include "request_workers.h"

#include <memory>
#include <new>
#include <utility>

#include "fixed_text.h"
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

// Asks for the size, then for the text in a buffer of exactly that size. The
// text ends at its first zero byte or at the end of the buffer, whichever
// comes first; whatever the second call writes back into the size is not
// trusted.
void DetailsWorker::Run() {
  MonitorLibrary& library = MonitorLibrary::process();
  if (!library.hasDetailsText()) return;  // the library has no details entry

  std::int32_t size = 0;
  library.detailsText(nullptr, &size);
  if (size <= 0) return;

  const std::int32_t capacity = size;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
  if (!buffer) return;
  library.detailsText(buffer.get(), &size);
  result = textInArea(buffer.get(), static_cast<std::size_t>(capacity));
}

WaitingRequest* DetailsWorker::renew() {
  return new DetailsWorker(Env(), monitor, deferred, std::move(instance));
}

}  // namespace senscope
