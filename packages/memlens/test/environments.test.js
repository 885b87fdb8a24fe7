'use strict';
// Every environment that loads the module gets its own exports and function:
// worker_threads Workers load it next to the main thread, and what one
// environment does with its exports is not seen by another.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { Worker } = require('worker_threads');

const paths = require('./support/paths');
const { NativeBlock } = require('./support/native_memory');

const block = new NativeBlock(16);
after(() => block.free());

function runWorker(index, marker) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(path.join(__dirname, 'support', 'worker_view.js'), {
      workerData: { packageDir: paths.packageDir, address: block.address, length: 16, index, marker },
    });
    let report;
    worker.on('message', (message) => { report = message; });
    worker.on('error', reject);
    worker.on('exit', (code) => {
      if (code !== 0) reject(new Error(`worker exited with code ${code}`));
      else resolve(report);
    });
  });
}

test('each Worker gets its own working getBuffer, whatever the main thread did to its own', async () => {
  const memlens = require(paths.packageDir);
  const mainGetBuffer = memlens.getBuffer;
  block.write(0, new Array(16).fill(0));
  delete memlens.getBuffer;
  try {
    const reports = await Promise.all([runWorker(1, 0x11), runWorker(2, 0x22), runWorker(3, 0x33)]);
    for (const report of reports) assert.deepEqual(report.keys, ['getBuffer']);
    const native = block.read(0, 16);
    assert.deepEqual([...native.subarray(0, 4)], [0, 0x11, 0x22, 0x33]);
    // The main thread's function still works once the workers are gone.
    assert.deepEqual(mainGetBuffer(block.address, 16), native);
  } finally {
    memlens.getBuffer = mainGetBuffer;
  }
  assert.deepEqual(Reflect.ownKeys(memlens), ['getBuffer']);
});

test('a Worker loading the module after another has exited still gets getBuffer', async () => {
  block.write(8, [0]);
  const first = await runWorker(8, 0x81);
  assert.equal(first.seen[8], 0x81);
  const second = await runWorker(9, 0x92);
  assert.equal(second.seen[8], 0x81, 'the second worker does not view the same memory');
  assert.deepEqual([...block.read(8, 2)], [0x81, 0x92]);
});
