'use strict';
// Figure 1: a status pass against its limit, which is the plain native loop
// over the same library plus one empty round trip through the host's worker
// pool (crypto.randomFill of 8 bytes), at 1, 8 and 32 devices of 50 readings.
// Before timing, each size checks that the loop writes exactly the document
// that status() resolves with.
const crypto = require('crypto');
const paths = require('../lib/paths');
const { now, measured, note, runFigure } = require('../lib/figure');
const { instantMonitor, nativeLoop } = require('../lib/native');
const { interleaved, ratios } = require('../lib/stats');
const { senscope } = require(paths.senscope);

const DEVICE_COUNTS = [1, 8, 32];
const AIMS = { 1: { atMost: 1.15 }, 8: { atMost: 1.05 } };

async function statusPasses(monitor, count) {
  const start = now();
  for (let i = 0; i < count; i++) await monitor.status();
  return (now() - start) / count;
}

// The native loop's own time per pass, one pass per call on a worker
// thread, so that its passes spread over threads as status passes do.
async function loopPasses(loop, count) {
  let total = 0;
  for (let i = 0; i < count; i++) total += await loop.runOnWorker(1);
  return total / count;
}

function randomFill(buffer) {
  return new Promise((resolve, reject) => crypto.randomFill(buffer, (error) => (error ? reject(error) : resolve())));
}

async function poolRoundTrips(count) {
  const buffer = Buffer.alloc(8);
  const start = now();
  for (let i = 0; i < count; i++) await randomFill(buffer);
  return (now() - start) / count;
}

// How many repetitions make one sample of about `budget` nanoseconds.
async function repetitionsFor(timeEach, budget) {
  await timeEach(3);
  return Math.min(20000, Math.max(3, Math.round(budget / (await timeEach(5)))));
}

runFigure(async ({ quick }) => {
  const library = instantMonitor();
  const loop = nativeLoop();
  const monitor = new senscope();
  if (!(await monitor.init(0x80040))) throw new Error('init failed on the instant library');

  const budget = quick ? 8e6 : 30e6;
  const cases = {};
  for (const devices of DEVICE_COUNTS) {
    library.setDevices(devices);
    const document = await monitor.status();
    loop.run(1);
    if (loop.document() !== document) {
      throw new Error(`at ${devices} devices the native loop's document differs from status()`);
    }
    const timed = {
      status: (count) => statusPasses(monitor, count),
      loop: (count) => loopPasses(loop, count),
      roundTrip: poolRoundTrips,
    };
    for (const [name, timeEach] of Object.entries(timed)) {
      const count = await repetitionsFor(timeEach, budget);
      cases[`${name} ${devices}`] = async () => {
        library.setDevices(devices);
        return (await timeEach(count)) / 1000;
      };
    }
  }
  const samples = await interleaved(quick ? 5 : 31, cases);

  const rows = [note(1, "native loop's document", `identical to status() at ${DEVICE_COUNTS.join(', ')} devices`)];
  const limits = {};
  for (const devices of DEVICE_COUNTS) {
    const status = samples[`status ${devices}`];
    const limit = samples[`loop ${devices}`].map((value, i) => value + samples[`roundTrip ${devices}`][i]);
    limits[devices] = limit;
    rows.push(
      measured(1, `status(), ${devices} × 50 readings`, status, 'µs'),
      measured(1, `  native loop, ${devices} × 50`, samples[`loop ${devices}`], 'µs'),
      measured(1, '  + pool round trip (randomFill 8 B)', samples[`roundTrip ${devices}`], 'µs'),
      measured(1, `  status / limit, ${devices} device${devices > 1 ? 's' : ''}`, ratios(status, limit), '×', AIMS[devices]));
  }
  const [few, many] = [DEVICE_COUNTS[0], DEVICE_COUNTS[DEVICE_COUNTS.length - 1]];
  const perDevice = (series) => series[many].map((value, i) => (value - series[few][i]) / (many - few));
  const statusBySize = Object.fromEntries(DEVICE_COUNTS.map((d) => [d, samples[`status ${d}`]]));
  rows.push(
    measured(1, `status() per added device (${few} → ${many})`, perDevice(statusBySize), 'µs'),
    measured(1, `limit per added device (${few} → ${many})`, perDevice(limits), 'µs'));
  return rows;
});
