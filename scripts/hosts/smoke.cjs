// A smoke test of both addons in another Node-API host (Bun, Deno): loading,
// a request that waits for init, status and details through the stand-in
// library, a Buffer over native memory, and the same in a worker thread.
// Run with the stand-in's folder as the current directory; exits non-zero on
// failure.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const { Worker, isMainThread, parentPort } = require('node:worker_threads');

const root = path.resolve(__dirname, '..', '..');
const { senscope } = require(path.join(root, 'packages', 'senscope'));
const { getBuffer } = require(path.join(root, 'packages', 'memlens'));
const koffi = require(path.join(root, 'node_modules', 'koffi'));

async function exercise() {
  const library = koffi.load(path.resolve('lib', process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so'));
  library.func('int scripted_configure(const char*)')(JSON.stringify({
    details: { text: 'smoke' },
    devices: [{ name: 'Board', readings: [{ kind: 1, index: 0, label: 'T', value: 2.5 }] }],
  }));
  const monitor = new senscope();
  const early = monitor.status();
  assert.equal(await monitor.init(1), true);
  assert.equal(await early, '{"Board":{"T":2.5}}');
  assert.equal(await monitor.details(), 'smoke');
  new senscope().details();  // never settles, and must not keep the host alive

  const memory = koffi.alloc('uint8_t', 4);
  const view = getBuffer(Number(koffi.address(memory)), 4);
  view[0] = 7;
  assert.deepEqual([...koffi.decode(memory, 'uint8_t', 4)], [7, 0, 0, 0]);
}

if (isMainThread) {
  exercise()
    .then(() => new Promise((resolve, reject) => {
      const worker = new Worker(__filename);
      worker.once('message', resolve);
      worker.once('error', reject);
    }))
    .then((message) => {
      assert.equal(message, 'ok');
      console.log('smoke: pass');
    })
    .catch((error) => {
      console.error(error);
      process.exit(1);
    });
} else {
  exercise().then(() => parentPort.postMessage('ok'), (error) => { throw error; });
}
