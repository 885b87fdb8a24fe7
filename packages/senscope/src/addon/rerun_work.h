#pragma once

#include <node_api.h>
#include <napi.h>

namespace senscope {

// A napi_async_work of its own for each later run of a Napi::AsyncWorker
// whose own work item has completed, for hosts that never run a completed
// item again (see hostRerunsCompletedWork). Its callbacks are the worker's
// own OnExecute and OnWorkComplete, so such a run behaves as the worker's own
// item queued again would. The worker owns it; JavaScript thread only.
class RerunWork {
 public:
  explicit RerunWork(napi_env env) : env_(env) {}
  ~RerunWork() { release(); }
  RerunWork(const RerunWork&) = delete;
  RerunWork& operator=(const RerunWork&) = delete;

  // Frees the item of the previous run, which has completed (this may be
  // called from its own completion), and queues a new one, named
  // resourceName, that runs `worker`. Throws when the host refuses either
  // step; no item is then left queued.
  void queue(Napi::AsyncWorker& worker, const char* resourceName);

 private:
  static void execute(napi_env env, void* worker);
  static void complete(napi_env env, napi_status status, void* worker);
  void release();

  napi_env env_;
  napi_async_work work_ = nullptr;
};

}  // namespace senscope
