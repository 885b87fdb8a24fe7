#pragma once

#include <node_api.h>

namespace senscope {

// Takes and drops the JavaScript exception a failed call left pending, if
// any: for probes of the host whose failure is an answer, not an error.
inline void clearPendingException(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

}  // namespace senscope
