#include "request_workers.h"

#include <utility>

#include "details_text.h"
#include "environment_state.h"
#include "monitor_library.h"
#include "sensor_monitor.h"

namespace senscope {

MonitorRequest::MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor)
    : Napi::AsyncWorker(env, resourceName),
      deferred(Napi::Promise::Deferred::New(env)),
      monitor(monitor),
      instance(Napi::Persistent(monitor->Value())),
      stopSignal_(EnvironmentState::of(env).stopSignal()) {}

// The signal is asked first: once the environment's cleanup has begun it is
// always up, and the environment's state may be gone.
bool MonitorRequest::noticeStopping() {
  return stopSignal_->notice(Env());
}

void MonitorRequest::OnError(const Napi::Error& error) {
  if (noticeStopping()) return;
  deferred.Reject(error.Value());
}

// ---- init ------------------------------------------------------------------

InitWorker::InitWorker(Napi::Env env, SensorMonitor* monitor)
    : MonitorRequest(env, "InitWorker", monitor) {}

void InitWorker::start(std::unique_ptr<InitWorker> worker, std::uint32_t flags,
                       std::optional<platform::NativePath> file) {
  worker->open_ = worker->monitor->libraryHold().queueOpen(flags, std::move(file));
  try {
    worker->Queue();
  } catch (...) {
    worker->open_->withdraw();
    throw;
  }
  worker.release();  // the host runs it; it deletes itself when complete
}

// In an environment that is stopping, an open that has not started is
// withdrawn; one that has is waited for, so the instance outlives it.
void InitWorker::Execute() {
  open_->await(stopping());
}

void InitWorker::OnOK() {
  if (noticeStopping()) {
    // Nothing is resumed in an environment that is going away; the held
    // requests are freed without settling.
    monitor->dropWaiting();
    return;
  }
  if (monitor->initialised()) monitor->resumeWaiting();
  deferred.Resolve(Napi::Boolean::New(Env(), open_->answer()));
}

// ---- requests that need an initialised instance ----------------------------

WaitingRequest::WaitingRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor)
    : MonitorRequest(env, resourceName, monitor),
      resourceName_(resourceName),
      workItem_(env, EnvironmentState::of(env).rerunsCompletedWork()) {}

void WaitingRequest::start(std::unique_ptr<WaitingRequest> request) {
  request->outcome_ = Outcome::kDone;
  request->result.clear();
  request->workItem_.queue(*request, request->resourceName_);
  request.release();  // the host runs it; it deletes itself when complete
}

bool WaitingRequest::mayGoOn() const {
  askWhetherStopping();
  return monitor->initialised() && !stopping();
}

void WaitingRequest::Execute() {
  if (stopping()) {
    outcome_ = Outcome::kStopped;
    return;
  }
  if (Run()) return;
  outcome_ = stopping() ? Outcome::kStopped : Outcome::kMustWait;
}

void WaitingRequest::OnOK() {
  if (noticeStopping()) return;
  deferred.Resolve(Napi::String::New(Env(), result.data(), result.size()));
}

// A request that must wait again goes back to its instance instead of being
// destroyed; one whose environment stopped is destroyed without settling.
// Nothing may throw out of here: the host calls it directly.
void WaitingRequest::OnWorkComplete(Napi::Env env, napi_status status) {
  if (status == napi_cancelled || outcome_ == Outcome::kDone) {
    Napi::AsyncWorker::OnWorkComplete(env, status);
    return;
  }
  Napi::HandleScope scope(env);
  try {
    if (outcome_ == Outcome::kMustWait && !noticeStopping()) {
      monitor->WaitForInit(std::unique_ptr<WaitingRequest>(this));
      return;
    }
  } catch (const Napi::Error& error) {
    // WaitForInit freed the request: it could neither wait nor be queued.
    error.ThrowAsJavaScriptException();
    return;
  } catch (const std::exception& error) {
    Napi::Error::New(env, error.what()).ThrowAsJavaScriptException();
    return;
  }
  Destroy();
}

bool UpdateStatusWorker::Run() {
  std::optional<std::string> text = monitor->statusPass(
      callsInside(), [this] { return mayGoOn(); }, [this] { askWhetherStopping(); });
  if (!text) return false;
  result = std::move(*text);
  return true;
}

// The size query and the fill run in one shared section.
bool DetailsWorker::Run() {
  const MonitorLibrary::Section section(MonitorLibrary::process(), &callsInside());
  if (!mayGoOn()) return false;
  result = fetchDetailsText(section);
  return true;
}

}  // namespace senscope
