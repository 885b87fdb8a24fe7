#pragma once

#include <string>

#include <napi.h>

namespace senscope {

class SensorMonitor;

// What every request holds: its promise, the instance that made it, and a
// strong reference to that instance's JavaScript object, so the instance
// outlives the request even when JavaScript drops it. The worker deletes
// itself after it settles, releasing the reference.
class MonitorRequest : public Napi::AsyncWorker {
 public:
  Napi::Promise promise() const { return deferred.Promise(); }

 protected:
  MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor,
                 Napi::ObjectReference instance);
  // Takes over the promise and the reference of a request that has to start
  // again.
  MonitorRequest(Napi::Env env, const char* resourceName, SensorMonitor* monitor,
                 Napi::Promise::Deferred deferred, Napi::ObjectReference instance);

  void OnError(const Napi::Error& error) override;

  Napi::Promise::Deferred deferred;
  SensorMonitor* monitor;
  Napi::ObjectReference instance;
};

// init(flags): loads, binds, closes and reopens the library on a pool thread,
// then resolves with whether the instance is initialised at that moment.
class InitWorker final : public MonitorRequest {
 public:
  InitWorker(Napi::Env env, SensorMonitor* monitor, Napi::ObjectReference instance);

 protected:
  void Execute() override;
  void OnOK() override;
};

// A request that needs an initialised instance and resolves with a text. It
// is queued only once its instance is initialised (see
// SensorMonitor::WaitForInit), so no pool thread is spent on waiting. If a
// deInit slipped in between queueing and running, it does no work and goes
// back to wait, as a new worker that keeps the same promise.
class WaitingRequest : public MonitorRequest {
 public:
  SensorMonitor* owner() const { return monitor; }

 protected:
  using MonitorRequest::MonitorRequest;

  // The request's own work, on a pool thread, with the instance initialised.
  virtual void Run() = 0;
  // A fresh worker of the same kind that takes over this one's promise.
  virtual WaitingRequest* renew() = 0;

  void Execute() final;
  void OnOK() final;

  std::string result;

 private:
  bool mustWait_ = false;
};

// status(): one pass over all devices, resolving with the status document.
class UpdateStatusWorker final : public WaitingRequest {
 public:
  UpdateStatusWorker(Napi::Env env, SensorMonitor* monitor, Napi::ObjectReference instance);

 protected:
  void Run() override;
  WaitingRequest* renew() override;

 private:
  UpdateStatusWorker(Napi::Env env, SensorMonitor* monitor, Napi::Promise::Deferred deferred,
                     Napi::ObjectReference instance);
};

// details(): the library's details text.
class DetailsWorker final : public WaitingRequest {
 public:
  DetailsWorker(Napi::Env env, SensorMonitor* monitor, Napi::ObjectReference instance);

 protected:
  void Run() override;
  WaitingRequest* renew() override;

 private:
  DetailsWorker(Napi::Env env, SensorMonitor* monitor, Napi::Promise::Deferred deferred,
                Napi::ObjectReference instance);
};

}  // namespace senscope
