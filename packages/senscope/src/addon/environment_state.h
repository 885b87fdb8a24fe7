#pragma once

#include <atomic>
#include <memory>

#include <napi.h>

namespace senscope {

// Whether a JavaScript environment is stopping. Pool work holds it by shared
// pointer, so it can ask on any thread for as long as it runs.
class StopSignal {
 public:
  bool stopping() const { return stopping_.load(std::memory_order_acquire); }
  void stop() { stopping_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> stopping_{false};
};

// What the addon keeps per environment, as its instance data: the class
// constructor, the key under which instances keep their log handler, and the
// environment's stop signal.
//
// Node-API gives no notice before an environment that is stopping waits for
// its pool work, and its cleanup hooks run only after that wait. A completion
// that runs meanwhile finds that it can no longer call into JavaScript: the
// first one that notices (see noticeStopping) raises the signal, so that work
// still queued makes no library call and nothing is resumed.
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
  Napi::Function constructor() const { return constructor_.Value(); }

  // JavaScript thread: whether the environment is stopping, asking the host
  // when the signal is not up yet; raises it when the host says so.
  bool noticeStopping(Napi::Env env);

  ~EnvironmentState();

 private:
  EnvironmentState(Napi::Env env, Napi::Function constructor);
  static void onCleanup(void* state);

  napi_env env_;
  Napi::FunctionReference constructor_;
  // A null-prototype object that only this addon sees, holding the key.
  Napi::ObjectReference keys_;
  std::shared_ptr<StopSignal> stopSignal_ = std::make_shared<StopSignal>();
  bool cleanupHookPending_ = false;
};

}  // namespace senscope
