#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <napi.h>

#include "calls_inside.h"

namespace senscope {

// Whether a JavaScript environment is ending. Pool work holds it by shared
// pointer, so it can ask on any thread for as long as it runs.
//
// Node-API gives no notice before an environment that is ending waits for
// its pool work, running and queued, and its cleanup hooks run only after
// that wait. So the signal is raised from four places, whichever comes
// first:
//   - the process's 'exit' event when the process is really exiting
//     (`process._exiting` is true; a host without that property is taken
//     at its word), which process.exit() emits before the host drains its
//     pool without running any completion. An 'exit' emitted by a script
//     while the process goes on raises nothing. Once raised there, the
//     listener waits until no call of this environment is inside the
//     library, for a second at most, because some hosts run the process's
//     exit handlers and static destructors with pool threads still in it;
//   - a look from the environment's thread, asked for by running passes
//     (askSoon): once the environment is ending, the thread still runs such
//     calls while it waits for the pool, but can no longer call into
//     JavaScript, which is what the look finds out;
//   - a completion that finds the same (notice);
//   - the environment's cleanup hook (close).
// Once it is up, queued work makes no library call, running passes stop at
// their next device, and nothing is resumed.
class StopSignal {
 public:
  // JavaScript thread: a signal for `env`, with its 'exit' listener and the
  // means to look from the environment's thread. Throws when the host
  // refuses the latter.
  static std::shared_ptr<StopSignal> watch(Napi::Env env);
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool stopping() const { return stopping_.load(std::memory_order_seq_cst); }
  void stop() { stopping_.store(true, std::memory_order_seq_cst); }

  // The library calls under way for this environment: its sections and its
  // queued opens and closes while they run.
  CallsInside& callsInside() { return callsInside_; }

  // Any thread: has the environment's thread look whether it is ending, at
  // most once per interval and with one look outstanding at a time. Cheap
  // enough to call for every few readings.
  void askSoon();
  // JavaScript thread: whether the environment is ending, asking the host
  // when the signal is not up yet; raises it when the host says so.
  bool notice(napi_env env);
  // JavaScript thread, at the environment's cleanup: raises the signal and
  // gives up the means to look, after which askSoon does nothing.
  void close();

 private:
  StopSignal() = default;
  static void look(napi_env env, napi_value, void* context, void*);
  static void releaseContext(napi_env, void* context, void*);
  static napi_value onProcessExit(napi_env env, napi_callback_info info);
  void listenForProcessExit(Napi::Env env);

  std::atomic<bool> stopping_{false};
  CallsInside callsInside_;
  std::atomic<bool> lookPending_{false};
  std::atomic<std::int64_t> lastAskedMicros_{0};
  std::mutex lookMutex_;
  napi_threadsafe_function look_ = nullptr;  // under lookMutex_
};

}  // namespace senscope
