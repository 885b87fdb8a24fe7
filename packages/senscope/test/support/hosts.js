'use strict';
// Which JavaScript host runs the tests, and skips of cases a host cannot
// run, each with its reason:
//
//   test('name', skipIn({ bun: reasons.poolSizeIgnored, deno: reasons.poolSizeIgnored }), fn)
const host = typeof globalThis.Deno !== 'undefined' ? 'deno'
  : process.versions.bun ? 'bun'
    : 'node';

const reasons = {
  poolSizeIgnored: 'this host ignores UV_THREADPOOL_SIZE, so the shrunk pool this case relies on is not there',
  noPoolOfOne: 'this host runs every Node-API work item at once when UV_THREADPOOL_SIZE is 1, so the one-thread pool this case relies on is not there',
  noAsyncHookNames: 'this host fires no async_hooks init events for Node-API async work',
  writableClassMethods: 'this host makes methods defined on a class writable',
  completionExceptionDropped: 'this host drops an exception left pending by a Node-API async completion: no uncaughtException, no error event, the process carries on',
  closeDropsKeptAlive: 'this host\'s http server is no net.Server: it cannot stop listening alone, and its close drops the kept-alive connections with the requests on their way',
  netToLoopbackOnly: 'the suites run in this host with network access to 127.0.0.1 only',
  noRerunOfCompletedWork: 'this host accepts a completed Node-API work item in napi_queue_async_work but never runs it again',
};

// Test options that skip the case in the hosts named in `byHost`.
function skipIn(byHost) {
  return byHost[host] ? { skip: byHost[host] } : {};
}

module.exports = { host, reasons, skipIn };
