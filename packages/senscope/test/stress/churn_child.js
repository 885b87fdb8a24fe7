'use strict';
// One stress process against the stand-in in its current directory: churn on
// the main thread and in Workers, some of them terminated while requests run
// and wait. Prints one JSON line, {failures, stats}, and exits 1 on failures.
const path = require('path');
const { Worker } = require('worker_threads');
const { churn } = require('./churn');
const { generator } = require('./random');
const { standins } = require('./standins');
const { packageDir } = require('../support/paths');

const settings = JSON.parse(process.argv[2]);
const standin = process.argv[3];
const random = generator(settings.seed);
const failures = [];
const stats = { workersFinished: 0, workersTerminated: 0, slowestTerminateMs: 0 };

function churnSettings(instances, seconds, label) {
  return { instances, seconds, inFlight: settings.inFlight, boundMs: settings.boundMs,
    seed: random.below(2 ** 31), label };
}

// Runs one Worker for a random part of the time; half of them are terminated
// midway, with requests running and waiting.
async function workerRound(index, stopAt) {
  const seconds = Math.max(0.5, Math.min((stopAt - Date.now()) / 1000, 1 + random.below(4)));
  const label = `worker ${index}`;
  const worker = new Worker(path.join(__dirname, 'worker.js'), {
    workerData: { packageDir, churn: churnSettings(settings.workerInstances, seconds, label) },
  });
  const outcome = new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
    worker.once('exit', (code) => resolve({ exited: code }));
  });
  if (random.chance(0.5)) {
    await new Promise((resolve) => setTimeout(resolve, random.below(seconds * 1000)));
    const started = Date.now();
    await worker.terminate();
    const took = Date.now() - started;
    stats.workersTerminated += 1;
    stats.slowestTerminateMs = Math.max(stats.slowestTerminateMs, took);
    if (took > settings.boundMs) failures.push(`${label}: terminate took ${took} ms`);
    return;
  }
  const result = await outcome.catch((error) => ({ error }));
  if (result.error) failures.push(`${label} failed: ${result.error.stack || result.error}`);
  else if (result.failures) {
    failures.push(...result.failures);
    stats.workersFinished += 1;
  } else failures.push(`${label} exited with ${result.exited} before reporting`);
  await worker.terminate();
}

async function main() {
  const readOverlaps = standins[standin].watch();
  const { senscope } = require(packageDir);
  const stopAt = Date.now() + settings.seconds * 1000;
  const workerLanes = Array.from({ length: settings.workers }, async (_, lane) => {
    for (let round = 0; Date.now() < stopAt; round += 1) await workerRound(`${lane}.${round}`, stopAt);
  });
  const mainThread = churn({ senscope, ...churnSettings(settings.mainInstances, settings.seconds, 'main') });
  const [mainOutcome] = await Promise.all([mainThread, ...workerLanes]);
  failures.push(...mainOutcome.failures);
  Object.assign(stats, { main: mainOutcome.stats });
  const library = readOverlaps();
  stats.library = library;
  if (library.overlaps !== 0) failures.push(`the library saw ${library.overlaps} call(s) meet a close or open`);
  if (library.violations !== 0) failures.push(`the library saw ${library.violations} call(s) outside its contract`);
  process.stdout.write(`${JSON.stringify({ failures, stats })}\n`);
  process.exitCode = failures.length ? 1 : 0;
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
