// Finds the monitoring library the installed package ships for this platform
// through senscope/library and opens it by naming its file to init, on the
// main thread and in a Worker, with the current directory left as it is.
// Prints one line per check and exits non-zero on the first failure.
//
//   node library-check.cjs
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const { Worker } = require('worker_threads');

const modules = { library: require.resolve('senscope/library'), addon: require.resolve('senscope') };

// Inits a monitor on the library file with the default flags and takes one
// status pass.
async function firstReading(senscope, library) {
  const monitor = new senscope();
  const inited = await monitor.init(0x80040, { library });
  const doc = inited ? JSON.parse(await monitor.status()) : null;
  monitor.deInit();
  return { inited, devices: doc ? Object.keys(doc) : [] };
}

const workerSource = `
const { parentPort, workerData } = require('worker_threads');
const { libraryPath } = require(workerData.library);
const folder = process.cwd();
(${firstReading})(require(workerData.addon).senscope, libraryPath)
  .then((result) => parentPort.postMessage({ cwdKept: process.cwd() === folder, ...result }));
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

  const folder = process.cwd();
  const main = await firstReading(require('senscope').senscope, libraryPath);
  assert.equal(main.inited, true, 'init on the main thread');
  assert.ok(main.devices.length > 0, 'devices on the main thread');
  assert.equal(process.cwd(), folder, 'the current directory is left as it was');
  console.log(`main thread: init true, ${main.devices.length} devices (${main.devices.join(', ')})`);

  const worker = await inWorker();
  assert.equal(worker.inited, true, 'init in a Worker');
  assert.ok(worker.devices.length > 0, 'devices in a Worker');
  assert.equal(worker.cwdKept, true, 'the current directory is left as it was in the Worker');
  console.log(`Worker: init true, ${worker.devices.length} devices`);
  console.log(`the shipped library works in ${process.release.name} ${process.version} on ${process.platform}-${process.arch}`);
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
