'use strict';
// Runs in a worker_threads Worker: loads the package in the worker's own
// environment, writes a marker byte through its own view of the native block
// and reports what the worker's exports looked like.
const { parentPort, workerData } = require('worker_threads');

const memlens = require(workerData.packageDir);
const keys = Reflect.ownKeys(memlens);
const view = memlens.getBuffer(workerData.address, workerData.length);
view[workerData.index] = workerData.marker;
parentPort.postMessage({ keys, seen: [...view] });
