#pragma once

#include <memory>

#include <napi.h>

#include "private_symbol.h"
#include "stop_signal.h"

namespace senscope {

// What the addon keeps per environment, as its instance data: the class
// constructor, the key under which instances keep their log handler, the
// environment's stop signal, and whether its host runs a completed work item
// again. Each is its own concern, in its own file; this only holds them for
// the environment's lifetime and tells the signal when the environment's
// cleanup begins.
class EnvironmentState {
 public:
  // Creates the state and hands it to the environment, which deletes it at
  // teardown.
  static void install(Napi::Env env, Napi::Function constructor);
  static EnvironmentState& of(Napi::Env env);

  const std::shared_ptr<StopSignal>& stopSignal() const { return stopSignal_; }
  // The own-property key of an instance's log handler.
  Napi::Symbol logHandlerKey() const { return logHandlerKey_.value(); }

  // Whether requests that go back to wait are queued again on their own work
  // item (see RequestWorkItem). Read by each request when it is made;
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
  PrivateSymbol logHandlerKey_;
  bool cleanupHookPending_ = false;
  bool rerunsCompletedWork_;
};

}  // namespace senscope
