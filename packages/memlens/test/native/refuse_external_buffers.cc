// Linked into the test build only, with --wrap=napi_create_external_buffer:
// every external buffer the addon asks for is refused with status 22, the
// answer of hosts that do not allow external buffers, so getBuffer takes its
// copy path on an ordinary Node.js.
#include <node_api.h>

extern "C" napi_status __wrap_napi_create_external_buffer(napi_env /*env*/, size_t /*length*/,
                                                          void* /*data*/,
                                                          node_api_basic_finalize /*finalize_cb*/,
                                                          void* /*finalize_hint*/,
                                                          napi_value* /*result*/) {
  return napi_no_external_buffers_allowed;
}
