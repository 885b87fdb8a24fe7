'use strict';
// Figure 2: status passes per second with 1, 2, 4 and 8 requests in flight,
// all on one instance or each on an instance of its own, on the host's
// default worker pool (8 devices of 50 readings).
const paths = require('../lib/paths');
const { now, measured, note, runFigure } = require('../lib/figure');
const { instantMonitor } = require('../lib/native');
const { interleaved, ratios } = require('../lib/stats');
const { senscope } = require(paths.senscope);

const IN_FLIGHT = [1, 2, 4, 8];

// Keeps one request in flight on each monitor until `passes` have completed;
// returns passes per second.
async function throughput(monitors, passes) {
  let started = 0;
  const lane = async (monitor) => {
    while (started < passes) {
      started++;
      await monitor.status();
    }
  };
  const start = now();
  await Promise.all(monitors.map(lane));
  return passes / ((now() - start) / 1e9);
}

runFigure(async ({ quick }) => {
  instantMonitor().setDevices(8);
  const monitors = [];
  for (let i = 0; i < Math.max(...IN_FLIGHT); i++) {
    const monitor = new senscope();
    if (!(await monitor.init(0x80040))) throw new Error('init failed on the instant library');
    monitors.push(monitor);
  }
  const passes = quick ? 40 : 320;
  await throughput(monitors, passes);

  const cases = {};
  for (const count of IN_FLIGHT) {
    cases[`one ${count}`] = () => throughput(Array(count).fill(monitors[0]), passes);
    if (count > 1) cases[`several ${count}`] = () => throughput(monitors.slice(0, count), passes);
  }
  const samples = await interleaved(quick ? 5 : 21, cases);

  const poolSize = Number(process.env.UV_THREADPOOL_SIZE) || 4;
  const rows = [note(2, 'worker pool', `${poolSize} threads (the default)`)];
  const single = samples['one 1'];
  rows.push(measured(2, '1 in flight', single, '/s'));
  for (const count of IN_FLIGHT.slice(1)) {
    const aim = count === 4 ? { atLeast: 3.5 } : undefined;
    rows.push(
      measured(2, `${count} in flight, one instance`, samples[`one ${count}`], '/s'),
      measured(2, `  / 1 in flight`, ratios(samples[`one ${count}`], single), '×', aim),
      measured(2, `${count} in flight, ${count} instances`, samples[`several ${count}`], '/s'),
      measured(2, `  / 1 in flight`, ratios(samples[`several ${count}`], single), '×', aim));
  }
  return rows;
});
