#pragma once

#include <node_api.h>
#include <napi.h>

namespace senscope {

// Which Node-API work item each run of a request runs on, for a request that
// may go back to wait and run again (a Napi::AsyncWorker whose completion
// does not delete it). The first run is on the worker's own item. A later
// run is on that same item, queued a second time, where the host runs a
// completed item again (reusesOwnItem); elsewhere on a new item of its own,
// whose callbacks are the worker's own OnExecute and OnWorkComplete, so that
// it behaves as the worker's own item queued again would. The worker owns
// it; JavaScript thread only.
class RequestWorkItem {
 public:
  RequestWorkItem(napi_env env, bool reusesOwnItem) : env_(env), reusesOwnItem_(reusesOwnItem) {}
  ~RequestWorkItem() { releaseOwn(); }
  RequestWorkItem(const RequestWorkItem&) = delete;
  RequestWorkItem& operator=(const RequestWorkItem&) = delete;

  // Queues the next run of `worker`. A new item is named resourceName; the
  // one of the previous run, which has completed, is freed first (this may
  // be called from that run's completion). Throws when the host refuses;
  // no item is then left queued.
  void queue(Napi::AsyncWorker& worker, const char* resourceName);

  // Whether the host runs a completed work item again, read once per
  // environment: the choice of reusesOwnItem.
  //
  // Node does, and its async hooks then see one resource for the request
  // however often it waits. Queueing a work item twice is outside Node-API's
  // contract, though, and not every host honours it: Bun returns napi_ok and
  // never runs the item again. No status code and no synchronous call tells
  // the two apart, and a probe run would only ever see the absence of a
  // completion, so the choice is made by host. Bun and Deno fire no
  // async_hooks events for Node-API work, so the same item buys nothing
  // there: they get a new item for each run. So does any host this cannot be
  // read in.
  static bool hostRerunsCompletedWork(Napi::Env env);

 private:
  static void execute(napi_env env, void* worker);
  static void complete(napi_env env, napi_status status, void* worker);
  void queueOwn(Napi::AsyncWorker& worker, const char* resourceName);
  void releaseOwn();

  napi_env env_;
  const bool reusesOwnItem_;
  bool queuedBefore_ = false;
  napi_async_work own_ = nullptr;  // the item of the latest later run, if new
};

}  // namespace senscope
