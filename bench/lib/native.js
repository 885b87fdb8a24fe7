'use strict';
// The benchmark's native parts, reached through koffi: the instant
// monitoring library's controls (the same loaded image the addon opens) and
// the status pass as a plain native loop over that library.
const util = require('util');
const koffi = require('koffi');
const paths = require('./paths');

function instantMonitor() {
  const library = koffi.load(paths.libraryIn(paths.instantFolder));
  return {
    setDevices: library.func('void bench_set_devices(int32_t count)'),
    // Nanoseconds from OpenMonitor's return to the first GetDeviceCount after it, -1 for none.
    settleNs: library.func('int64_t bench_settle_ns()'),
  };
}

function nativeLoop() {
  const library = koffi.load(paths.nativeLoop);
  const bind = library.func('int32_t loop_bind(const char* path)');
  const code = bind(paths.libraryIn(paths.instantFolder));
  if (code !== 0) throw new Error(`the native loop could not bind the instant library (${code})`);
  const run = library.func('double loop_run(int32_t passes)');
  return {
    // Nanoseconds that `passes` passes took together, run on this thread...
    run,
    // ... or on one of koffi's worker threads, as a status pass runs on one
    // of the pool's: threads of one process can run at different speeds.
    runOnWorker: util.promisify(run.async),
    document: library.func('const char* loop_document()'),
  };
}

module.exports = { instantMonitor, nativeLoop };
