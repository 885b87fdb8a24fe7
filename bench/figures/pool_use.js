'use strict';
// Figure 4: pool use. The latency of an fs.stat while 64 status() requests
// wait for their instance's init, against the same with none waiting. Each
// round's waiting requests are then released by an init and run to the end,
// so the next round starts with an idle pool.
const fs = require('fs');
const paths = require('../lib/paths');
const { now, measured, runFigure } = require('../lib/figure');
const { instantMonitor } = require('../lib/native');
const { interleaved, median, ratios } = require('../lib/stats');
const { senscope } = require(paths.senscope);

const WAITING = 64;

function stat(file) {
  return new Promise((resolve, reject) => fs.stat(file, (error) => (error ? reject(error) : resolve())));
}

// The median latency of `count` fs.stat calls made one after another, in µs.
async function statLatency(count) {
  const latencies = [];
  for (let i = 0; i < count; i++) {
    const start = now();
    await stat(__filename);
    latencies.push((now() - start) / 1000);
  }
  return median(latencies);
}

runFigure(async ({ quick }) => {
  instantMonitor().setDevices(1);
  const count = quick ? 100 : 300;
  await statLatency(count);
  const samples = await interleaved(quick ? 5 : 21, {
    none: () => statLatency(count),
    waiting: async () => {
      const monitor = new senscope();
      const requests = Array.from({ length: WAITING }, () => monitor.status());
      const latency = await statLatency(count);
      if (!(await monitor.init(0x80040))) throw new Error('init failed on the instant library');
      await Promise.all(requests);
      return latency;
    },
  });
  return [
    measured(4, 'fs.stat, none waiting', samples.none, 'µs'),
    measured(4, `fs.stat, ${WAITING} status() waiting`, samples.waiting, 'µs'),
    measured(4, `  with ${WAITING} waiting / without`, ratios(samples.waiting, samples.none), '×', { atMost: 1.2 }),
  ];
});
