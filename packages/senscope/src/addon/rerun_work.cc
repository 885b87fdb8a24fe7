#include "rerun_work.h"

namespace senscope {

void RerunWork::queue(Napi::AsyncWorker& worker, const char* resourceName) {
  release();
  napi_value name = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env_, napi_create_string_latin1(env_, resourceName, NAPI_AUTO_LENGTH, &name));
  napi_value resource = Napi::Object::New(env_);
  NAPI_THROW_IF_FAILED_VOID(env_, napi_create_async_work(env_, resource, name, &RerunWork::execute,
                                                         &RerunWork::complete, &worker, &work_));
  if (napi_queue_async_work(env_, work_) != napi_ok) {
    // The error first: deleting the item resets the host's last error.
    Napi::Error error = Napi::Error::New(env_);
    release();
    throw error;
  }
}

void RerunWork::execute(napi_env env, void* worker) {
  static_cast<Napi::AsyncWorker*>(worker)->OnExecute(Napi::Env(env));
}

// The worker may delete itself, and with it this item, in here: nothing of
// the item is touched afterwards.
void RerunWork::complete(napi_env env, napi_status status, void* worker) {
  static_cast<Napi::AsyncWorker*>(worker)->OnWorkComplete(Napi::Env(env), status);
}

void RerunWork::release() {
  if (work_ == nullptr) return;
  napi_delete_async_work(env_, work_);
  work_ = nullptr;
}

}  // namespace senscope
