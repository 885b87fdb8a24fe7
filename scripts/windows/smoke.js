// Smoke test for an executable that is not called node.exe, run in a folder
// with no node.exe. Both addons must bind Node-API to this host: loading them,
// constructing a senscope and answering through the stand-in library, and a
// Buffer over native memory from memlens, on the main thread and in a Worker.
//
//   host.exe smoke.js <senscope package> <memlens package>
//
// The current directory holds lib/Telvano64.dll (the complete stand-in).
'use strict';
const assert = require('assert/strict');
const path = require('path');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');

async function check([senscopeDir, memlensDir]) {
  assert.notEqual(path.basename(process.execPath).toLowerCase(), 'node.exe');
  const { senscope } = require(senscopeDir);
  const { getBuffer } = require(memlensDir);

  const monitor = new senscope();
  assert.equal(monitor.spec(), true);
  assert.equal(await monitor.init(0), true, 'init through lib/Telvano64.dll');
  assert.equal(monitor.isInited(), true);
  assert.equal(typeof JSON.parse(await monitor.status()), 'object');

  // Native memory that memlens did not make: a block koffi allocates.
  const koffi = require('koffi');
  const block = koffi.alloc('uint8_t', 8);
  koffi.encode(block, 'uint8_t', [1, 2, 3, 4, 5, 6, 7, 8], 8);
  const address = Number(koffi.address(block));
  const view = getBuffer(address, 8);
  assert.deepEqual([...view], [1, 2, 3, 4, 5, 6, 7, 8]);
  view[0] = 42;  // in place where the host allows external buffers, else a copy
  const after = koffi.decode(block, 'uint8_t', 8)[0];
  assert.ok(after === 42 || after === 1);
  koffi.free(block);
  return `${path.basename(process.execPath)} ${process.version} ${isMainThread ? 'main' : 'worker'} ok`;
}

async function main() {
  console.log(await check(process.argv.slice(2)));
  const worker = new Worker(__filename, { workerData: process.argv.slice(2) });
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  console.log(message);
}

if (isMainThread) {
  main().catch((error) => {
    console.error(error && error.stack ? error.stack : error);
    process.exitCode = 1;
  });
} else {
  check(workerData).then((message) => parentPort.postMessage(message));
}
