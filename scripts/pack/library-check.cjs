// Finds the monitoring library the installed package ships for this platform
// through senscope/library, makes its folder the current directory on the
// main thread, and opens it there and in a Worker, which may not change the
// directory itself but shares the process's. Prints one line per check and
// exits non-zero on the first failure.
//
//   node library-check.cjs
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const { Worker } = require('worker_threads');

const modules = { library: require.resolve('senscope/library'), addon: require.resolve('senscope') };

// Inits a monitor with the default flags and takes one status pass.
async function firstReading(senscope) {
  const monitor = new senscope();
  const inited = await monitor.init(0x80040);
  const doc = inited ? JSON.parse(await monitor.status()) : null;
  monitor.deInit();
  return { inited, devices: doc ? Object.keys(doc) : [] };
}

const workerSource = `
const { parentPort, workerData } = require('worker_threads');
const { libraryDir } = require(workerData.library);
let refused = null;
try { process.chdir(libraryDir); } catch (error) { refused = error.code; }
(${firstReading})(require(workerData.addon).senscope)
  .then((result) => parentPort.postMessage({ refused, ...result }));
`;

function inWorker() {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerSource, { eval: true, workerData: modules });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
}

async function main() {
  const { libraryDir, libraryPath, missingReason } = require('senscope/library');
  assert.ok(libraryDir, `no library: ${missingReason}`);
  assert.equal(missingReason, null);
  assert.ok(fs.statSync(libraryPath).isFile(), libraryPath);
  console.log(`senscope/library: ${libraryPath}`);

  process.chdir(libraryDir);
  const main = await firstReading(require('senscope').senscope);
  assert.equal(main.inited, true, 'init on the main thread');
  assert.ok(main.devices.length > 0, 'devices on the main thread');
  console.log(`main thread: init true, ${main.devices.length} devices (${main.devices.join(', ')})`);

  const worker = await inWorker();
  assert.equal(worker.refused, 'ERR_WORKER_UNSUPPORTED_OPERATION', 'process.chdir in a Worker');
  assert.equal(worker.inited, true, 'init in a Worker, from the directory the main thread chose');
  assert.ok(worker.devices.length > 0, 'devices in a Worker');
  console.log(`Worker: process.chdir refused, init true, ${worker.devices.length} devices`);
  console.log(`the shipped library works in ${process.release.name} ${process.version} on ${process.platform}-${process.arch}`);
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
