'use strict';
// Figure 3: settle latency. A status() made before init waits; the time from
// OpenMonitor returning inside that init to the first library call of the
// waiting request's pass (GetDeviceCount), both stamped by the instant
// library on the monotonic clock.
const paths = require('../lib/paths');
const { measured, runFigure } = require('../lib/figure');
const { instantMonitor } = require('../lib/native');
const { quantile } = require('../lib/stats');
const { senscope } = require(paths.senscope);

runFigure(async ({ quick }) => {
  const library = instantMonitor();
  library.setDevices(1);
  const latencies = [];
  for (let i = 0; i < (quick ? 100 : 2000); i++) {
    const monitor = new senscope();
    const waiting = monitor.status();
    if (!(await monitor.init(0x80040))) throw new Error('init failed on the instant library');
    await waiting;
    const settle = library.settleNs();
    if (settle < 0) throw new Error('the waiting pass made no library call after the open');
    latencies.push(settle / 1000);
  }
  const p99 = quantile(latencies, 0.99);
  return [
    measured(3, 'settle latency, median (range)', latencies, 'µs', { atMost: 200 }),
    { figure: 3, label: 'settle latency, 99th percentile', unit: 'µs', median: p99, samples: latencies.length,
      aim: { atMost: 1000 } },
  ];
});
