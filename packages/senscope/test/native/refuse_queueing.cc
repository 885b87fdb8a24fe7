// Linked into the test build only, with --wrap=napi_queue_async_work: lets a
// test have the host refuse the next few work items the addon queues, as a
// host whose environment is ending does.
#include <atomic>

#include <node_api.h>

#include "refuse_queueing.h"

extern "C" napi_status __real_napi_queue_async_work(napi_env env, napi_async_work work);

namespace {
std::atomic<int> refusalsLeft{0};
}  // namespace

extern "C" napi_status __wrap_napi_queue_async_work(napi_env env, napi_async_work work) {
  int left = refusalsLeft.load();
  while (left > 0) {
    if (refusalsLeft.compare_exchange_weak(left, left - 1)) return napi_generic_failure;
  }
  return __real_napi_queue_async_work(env, work);
}

void refuseQueueing(int count) {
  refusalsLeft.store(count);
}
