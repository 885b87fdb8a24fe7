#include "environment_state.h"

#include "work_item.h"

namespace senscope {

EnvironmentState::EnvironmentState(Napi::Env env, Napi::Function constructor)
    : env_(env),
      stopSignal_(StopSignal::watch(env)),
      constructor_(Napi::Persistent(constructor)),
      logHandlerKey_(env, "senscope.logHandler"),
      rerunsCompletedWork_(RequestWorkItem::hostRerunsCompletedWork(env)) {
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

void EnvironmentState::onCleanup(void* state) {
  auto* self = static_cast<EnvironmentState*>(state);
  self->cleanupHookPending_ = false;
  self->stopSignal_->close();
}

}  // namespace senscope
