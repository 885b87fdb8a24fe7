#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <napi.h>

#include "stop_signal.h"
#include "library_hold.h"
#include "work_item.h"

namespace senscope {

class SensorMonitor;

// What every request holds: its promise, the instance that made it, and a
// reference to that instance's JavaScript object, strong while the request is
// queued or running, so the instance outlives the work. The worker deletes
// itself after it settles, releasing the reference.
class MonitorRequest : public Napi::AsyncWorker {
 public:
  Napi::Promise promise() const { return deferred.Promise(); }

 protected:
  MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor);

  // Pool thread: the request's environment is stopping, so the work should
  // make no library call.
  bool stopping() const { return stopSignal_->stopping(); }
  // JavaScript thread, in a completion: the same, asking the host.
  bool noticeStopping();
  // Pool thread, while the work runs: has the environment's thread look
  // whether it is ending (see StopSignal::askSoon).
  void askWhetherStopping() const { stopSignal_->askSoon(); }
  // The environment's count of calls inside the library.
  CallsInside& callsInside() const { return stopSignal_->callsInside(); }

  void OnError(const Napi::Error& error) override;

  Napi::Promise::Deferred deferred;
  SensorMonitor* monitor;
  Napi::ObjectReference instance;

 private:
  std::shared_ptr<StopSignal> stopSignal_;
};

// init(flags): queues the load, bind, close and open of the library with
// these flags in the library's order when init is called, waits on a pool
// thread until that has run, then resolves with whether its own open
// succeeded and no deInit of the instance came since the call.
class InitWorker final : public MonitorRequest {
 public:
  InitWorker(Napi::Env env, SensorMonitor* monitor);

  // Queues the open and the worker: the host owns the worker until it
  // completes. Throws, with the open withdrawn, when the host refuses it.
  static void start(std::unique_ptr<InitWorker> worker, std::uint32_t flags,
                    std::optional<platform::NativePath> file);

 protected:
  void Execute() override;
  void OnOK() override;

 private:
  std::shared_ptr<LibraryHold::PendingOpen> open_;
};

// A request that needs an initialised instance and resolves with a text. It
// is queued only once its instance is initialised (see WaitList), so no pool
// thread is spent on waiting. If the instance stops being initialised before
// the work is done (a deInit came in between), the request makes no further
// library call and goes back to wait: the same worker and the same promise,
// run again once an init succeeds, on the work item RequestWorkItem chooses.
class WaitingRequest : public MonitorRequest {
 public:
  // Queues the request: the host owns it until it completes.
  static void start(std::unique_ptr<WaitingRequest> request);

 protected:
  WaitingRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor);

  // The request's own work, on a pool thread. Returns false when mayGoOn()
  // said no before the work was done; the result is then ignored.
  virtual bool Run() = 0;
  // Asked inside each shared section of the library that Run opens: whether
  // the instance is still initialised and its environment still running.
  // Also has the environment's thread look whether it is ending.
  bool mayGoOn() const;

  std::string result;

 private:
  // The list weakens and strengthens the reference to the instance as it
  // holds and resumes the request.
  friend class WaitList;
  enum class Outcome { kDone, kMustWait, kStopped };

  void Execute() final;
  void OnOK() final;
  void OnWorkComplete(Napi::Env env, napi_status status) final;

  Outcome outcome_ = Outcome::kDone;
  const char* resourceName_;
  RequestWorkItem workItem_;
};

// status(): one pass over all devices, resolving with the status document.
class UpdateStatusWorker final : public WaitingRequest {
 public:
  UpdateStatusWorker(Napi::Env env, SensorMonitor* monitor)
      : WaitingRequest(env, "UpdateStatusWorker", monitor) {}

 protected:
  bool Run() override;
};

// details(): the library's details text.
class DetailsWorker final : public WaitingRequest {
 public:
  DetailsWorker(Napi::Env env, SensorMonitor* monitor)
      : WaitingRequest(env, "DetailsWorker", monitor) {}

 protected:
  bool Run() override;
};

}  // namespace senscope
