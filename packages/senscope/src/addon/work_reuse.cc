#include "work_reuse.h"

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

bool hostRerunsCompletedWork(Napi::Env env) {
  napi_value global = nullptr;
  napi_value process = nullptr;
  napi_value versions = nullptr;
  const bool read = napi_get_global(env, &global) == napi_ok &&
                    napi_get_named_property(env, global, "process", &process) == napi_ok &&
                    napi_get_named_property(env, process, "versions", &versions) == napi_ok;
  const bool reruns = read && !hasValue(env, global, "Deno") && !hasValue(env, versions, "bun");
  // A getter that threw leaves its exception pending; the answer is already
  // "no", and loading the addon must not fail over it.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
  return reruns;
}

}  // namespace senscope
