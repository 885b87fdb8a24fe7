#include "stop_signal.h"

#include <chrono>

#include "pending_exception.h"

namespace senscope {

namespace {

// How often running passes have the environment's thread look at most.
constexpr std::int64_t kLookIntervalMicros = 20000;

// How long the exit waits at most for a library call that hangs.
constexpr std::chrono::milliseconds kExitWaitLimit{1000};

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A call that needs to be able to run JavaScript, with no side effect. It
// fails with napi_pending_exception (napi_cannot_run_js from Node-API 10)
// while no exception is pending only when the environment is ending.
bool hostRefusesJavaScript(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return false;
  napi_value probe = nullptr;
  napi_value coerced = nullptr;
  if (napi_get_boolean(env, true, &probe) != napi_ok) return false;
  return napi_coerce_to_bool(env, probe, &coerced) != napi_ok;
}

}  // namespace

std::shared_ptr<StopSignal> StopSignal::watch(Napi::Env env) {
  std::shared_ptr<StopSignal> signal(new StopSignal());
  napi_value name = nullptr;
  NAPI_THROW_IF_FAILED(env, napi_create_string_latin1(env, "senscopeStopLook", NAPI_AUTO_LENGTH, &name),
                       nullptr);
  // The look's context keeps the signal alive until the host finalises it.
  auto context = std::make_unique<std::shared_ptr<StopSignal>>(signal);
  NAPI_THROW_IF_FAILED(env,
                       napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, context.get(),
                                                       &StopSignal::releaseContext, context.get(),
                                                       &StopSignal::look, &signal->look_),
                       nullptr);
  context.release();  // freed by releaseContext
  // It must not keep the environment's loop alive.
  napi_unref_threadsafe_function(env, signal->look_);
  signal->listenForProcessExit(env);
  return signal;
}

StopSignal::~StopSignal() = default;

void StopSignal::askSoon() {
  if (stopping() || lookPending_.load(std::memory_order_relaxed)) return;
  const std::int64_t now = nowMicros();
  std::int64_t last = lastAskedMicros_.load(std::memory_order_relaxed);
  if (now - last < kLookIntervalMicros) return;
  if (!lastAskedMicros_.compare_exchange_strong(last, now)) return;  // another thread asks
  std::lock_guard<std::mutex> lock(lookMutex_);
  if (look_ == nullptr || lookPending_.exchange(true)) return;
  if (napi_call_threadsafe_function(look_, nullptr, napi_tsfn_nonblocking) != napi_ok) {
    lookPending_.store(false);
  }
}

// Called with no environment when the host drops a look at its teardown.
void StopSignal::look(napi_env env, napi_value, void* context, void*) {
  StopSignal& signal = **static_cast<std::shared_ptr<StopSignal>*>(context);
  signal.lookPending_.store(false);
  if (env != nullptr) signal.notice(env);
}

void StopSignal::releaseContext(napi_env, void* context, void*) {
  delete static_cast<std::shared_ptr<StopSignal>*>(context);
}

bool StopSignal::notice(napi_env env) {
  if (stopping()) return true;
  if (!hostRefusesJavaScript(env)) return false;
  stop();
  return true;
}

void StopSignal::close() {
  stop();
  std::lock_guard<std::mutex> lock(lookMutex_);
  if (look_ == nullptr) return;
  napi_release_threadsafe_function(look_, napi_tsfn_abort);
  look_ = nullptr;
}

// A host without `process.on` gets no listener, and loading must not fail
// over it. The listener's data is the signal, which the environment keeps
// for as long as it can emit events.
void StopSignal::listenForProcessExit(Napi::Env env) {
  napi_value global = nullptr;
  napi_value process = nullptr;
  napi_value on = nullptr;
  napi_value event = nullptr;
  napi_value listener = nullptr;
  napi_valuetype type = napi_undefined;
  const bool ready =
      napi_get_global(env, &global) == napi_ok &&
      napi_get_named_property(env, global, "process", &process) == napi_ok &&
      napi_typeof(env, process, &type) == napi_ok && type == napi_object &&
      napi_get_named_property(env, process, "on", &on) == napi_ok &&
      napi_typeof(env, on, &type) == napi_ok && type == napi_function &&
      napi_create_string_latin1(env, "exit", NAPI_AUTO_LENGTH, &event) == napi_ok &&
      napi_create_function(env, "senscopeStopOnExit", NAPI_AUTO_LENGTH, &StopSignal::onProcessExit,
                           this, &listener) == napi_ok;
  if (ready) {
    const napi_value args[] = {event, listener};
    napi_value ignored = nullptr;
    napi_call_function(env, process, on, 2, args, &ignored);
  }
  clearPendingException(env);
}

// Whether `process._exiting` says the process is really exiting: true, or
// a host that has no such boolean. False only for an 'exit' event that a
// script emitted itself.
static bool processIsExiting(napi_env env) {
  napi_value global = nullptr;
  napi_value process = nullptr;
  napi_value exiting = nullptr;
  napi_valuetype type = napi_undefined;
  bool value = true;
  if (napi_get_global(env, &global) == napi_ok &&
      napi_get_named_property(env, global, "process", &process) == napi_ok &&
      napi_get_named_property(env, process, "_exiting", &exiting) == napi_ok &&
      napi_typeof(env, exiting, &type) == napi_ok && type == napi_boolean) {
    napi_get_value_bool(env, exiting, &value);
  }
  clearPendingException(env);
  return value;
}

napi_value StopSignal::onProcessExit(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) != napi_ok || data == nullptr) {
    return nullptr;
  }
  if (!processIsExiting(env)) return nullptr;
  auto* signal = static_cast<StopSignal*>(data);
  signal->stop();
  signal->callsInside_.waitUntilNone(kExitWaitLimit);
  return nullptr;
}

}  // namespace senscope
