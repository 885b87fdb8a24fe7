#pragma once

#include <napi.h>

namespace senscope {

// Whether a request that goes back to wait is run again on its own
// napi_async_work, queued a second time once it has completed, rather than on
// a work item of its own for each later run (see RerunWork).
//
// Node runs a completed work item again, and its async hooks then see one
// resource for the request however often it waits. Queueing a work item twice
// is outside Node-API's contract, though, and not every host honours it: Bun
// returns napi_ok and never runs the item again. No status code and no
// synchronous call tells the two apart, and a probe run would only ever see
// the absence of a completion, so the choice is made by host, once per
// environment. Bun and Deno fire no async_hooks events for Node-API work, so
// the same item buys nothing there: they get a new item for each run. So does
// any host this cannot be read in.
bool hostRerunsCompletedWork(Napi::Env env);

}  // namespace senscope
