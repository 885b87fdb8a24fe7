#pragma once

#include <memory>

#include <napi.h>

#include "stop_signal.h"

namespace senscope {

// What the addon keeps per environment, as its instance data: the class
// constructor, the key under which instances keep their log handler, the
// environment's stop signal, and whether its host runs a completed work item
// again.
class EnvironmentState {
 public:
  // Creates the state and hands it to the environment, which deletes it at
  // teardown.
  static void install(Napi::Env env, Napi::Function constructor);
  static EnvironmentState& of(Napi::Env env);

  const std::shared_ptr<StopSignal>& stopSignal() const { return stopSignal_; }
  // The own-property key of an instance's log handler: a symbol that no
  // JavaScript code is handed, so no accessor can be defined for it anywhere.
  Napi::Symbol logHandlerKey() const;

  // Whether requests that go back to wait are queued again on their own work
  // item (see hostRerunsCompletedWork). Read by each request when it is made;
  // the test build sets it to run either path in one host.
  bool rerunsCompletedWork() const { return rerunsCompletedWork_; }
  void setRerunsCompletedWork(bool reruns) { rerunsCompletedWork_ = reruns; }

  ~EnvironmentState();

 private:
  EnvironmentState(Napi::Env env, Napi::Function constructor);
  static void onCleanup(void* state);

  napi_env env_;
  // Made before the cleanup hook is added, so that the host tears its
  // resources down after onCleanup has given them up.
  std::shared_ptr<StopSignal> stopSignal_;
  // Keeps the class alive for as long as the environment.
  Napi::FunctionReference constructor_;
  // A null-prototype object that only this addon sees, holding the key.
  Napi::ObjectReference keys_;
  bool cleanupHookPending_ = false;
  bool rerunsCompletedWork_;
};

}  // namespace senscope
