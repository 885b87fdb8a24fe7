#include "environment_state.h"

#include "work_reuse.h"

namespace senscope {

namespace {
constexpr const char* kLogHandlerKeyName = "logHandler";
}  // namespace

EnvironmentState::EnvironmentState(Napi::Env env, Napi::Function constructor)
    : env_(env),
      stopSignal_(StopSignal::watch(env)),
      constructor_(Napi::Persistent(constructor)),
      rerunsCompletedWork_(hostRerunsCompletedWork(env)) {
  // The holder is never handed to JavaScript, and the key is its own data
  // property, so reading it back runs nothing.
  Napi::Object keys = Napi::Object::New(env);
  Napi::Symbol symbol = Napi::Symbol::New(env, "senscope.logHandler");
  const napi_property_descriptor descriptor = {kLogHandlerKeyName, nullptr, nullptr, nullptr,
                                               nullptr, symbol, napi_default, nullptr};
  NAPI_THROW_IF_FAILED_VOID(env, napi_define_properties(env, keys, 1, &descriptor));
  keys_ = Napi::Persistent(keys);
  NAPI_THROW_IF_FAILED_VOID(env, napi_add_env_cleanup_hook(env, &EnvironmentState::onCleanup, this));
  cleanupHookPending_ = true;
}

EnvironmentState::~EnvironmentState() {
  // Some hosts refuse to remove a hook that has already run.
  if (cleanupHookPending_) napi_remove_env_cleanup_hook(env_, &EnvironmentState::onCleanup, this);
}

void EnvironmentState::install(Napi::Env env, Napi::Function constructor) {
  std::unique_ptr<EnvironmentState> state(new EnvironmentState(env, constructor));
  env.SetInstanceData(state.get());
  state.release();  // owned by the environment from here on
}

EnvironmentState& EnvironmentState::of(Napi::Env env) {
  return *env.GetInstanceData<EnvironmentState>();
}

Napi::Symbol EnvironmentState::logHandlerKey() const {
  napi_value key = nullptr;
  NAPI_THROW_IF_FAILED(env_, napi_get_named_property(env_, keys_.Value(), kLogHandlerKeyName, &key),
                       Napi::Symbol());
  return Napi::Symbol(env_, key);
}

void EnvironmentState::onCleanup(void* state) {
  auto* self = static_cast<EnvironmentState*>(state);
  self->cleanupHookPending_ = false;
  self->stopSignal_->close();
}

}  // namespace senscope
