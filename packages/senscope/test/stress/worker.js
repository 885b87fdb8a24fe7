'use strict';
// A Worker of the stress run: churns its own instances, then posts what it saw.
const { parentPort, workerData } = require('worker_threads');
const { churn } = require('./churn');

const { senscope } = require(workerData.packageDir);
churn({ senscope, ...workerData.churn }).then((outcome) => parentPort.postMessage(outcome));
