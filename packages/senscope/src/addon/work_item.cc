#include "work_item.h"

#include "pending_exception.h"

namespace senscope {

namespace {

// Whether `name` is an own or inherited property of `object` whose value is
// not undefined. Any failure, a throwing getter included, counts as present.
bool hasValue(napi_env env, napi_value object, const char* name) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, object, &type) != napi_ok) return true;
  if (type != napi_object && type != napi_function) return false;
  napi_value value = nullptr;
  if (napi_get_named_property(env, object, name, &value) != napi_ok ||
      napi_typeof(env, value, &type) != napi_ok) {
    return true;
  }
  return type != napi_undefined;
}

}  // namespace

void RequestWorkItem::queue(Napi::AsyncWorker& worker, const char* resourceName) {
  if (!queuedBefore_ || reusesOwnItem_) {
    worker.Queue();
    queuedBefore_ = true;
    return;
  }
  queueOwn(worker, resourceName);
}

void RequestWorkItem::queueOwn(Napi::AsyncWorker& worker, const char* resourceName) {
  releaseOwn();
  napi_value name = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env_, napi_create_string_latin1(env_, resourceName, NAPI_AUTO_LENGTH, &name));
  napi_value resource = Napi::Object::New(env_);
  NAPI_THROW_IF_FAILED_VOID(env_, napi_create_async_work(env_, resource, name, &RequestWorkItem::execute,
                                                         &RequestWorkItem::complete, &worker, &own_));
  if (napi_queue_async_work(env_, own_) != napi_ok) {
    // The error first: deleting the item resets the host's last error.
    Napi::Error error = Napi::Error::New(env_);
    releaseOwn();
    throw error;
  }
}

void RequestWorkItem::execute(napi_env env, void* worker) {
  static_cast<Napi::AsyncWorker*>(worker)->OnExecute(Napi::Env(env));
}

// The worker may delete itself, and with it this item, in here: nothing of
// the item is touched afterwards.
void RequestWorkItem::complete(napi_env env, napi_status status, void* worker) {
  static_cast<Napi::AsyncWorker*>(worker)->OnWorkComplete(Napi::Env(env), status);
}

void RequestWorkItem::releaseOwn() {
  if (own_ == nullptr) return;
  napi_delete_async_work(env_, own_);
  own_ = nullptr;
}

bool RequestWorkItem::hostRerunsCompletedWork(Napi::Env env) {
  napi_value global = nullptr;
  napi_value process = nullptr;
  napi_value versions = nullptr;
  const bool read = napi_get_global(env, &global) == napi_ok &&
                    napi_get_named_property(env, global, "process", &process) == napi_ok &&
                    napi_get_named_property(env, process, "versions", &versions) == napi_ok;
  const bool reruns = read && !hasValue(env, global, "Deno") && !hasValue(env, versions, "bun");
  // A getter that threw leaves its exception pending; the answer is already
  // "no", and loading the addon must not fail over it.
  clearPendingException(env);
  return reruns;
}

}  // namespace senscope
