'use strict';
// Figure 6: the real machine. A full status() on the Linux monitoring
// library against systeminformation getting the same readings (CPU load and
// speed, memory, CPU temperature, disk and network rates), side by side in
// one process. Reports why not when either side is missing.
const fs = require('fs');
const paths = require('../lib/paths');
const { now, measured, note, unavailable, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');

const LABEL = 'Linux machine: systeminformation / status()';

function loadSystemInformation() {
  try {
    return require('systeminformation');
  } catch {
    return null;
  }
}

async function timed(work) {
  const start = now();
  await work();
  return (now() - start) / 1e6;
}

runFigure(async ({ quick }) => {
  const libraryPath = paths.libraryIn(paths.linuxFolder);
  if (!fs.existsSync(libraryPath)) {
    return [unavailable(6, LABEL, `the Linux monitoring library is not built (${libraryPath})`)];
  }
  if (process.cwd() !== paths.linuxFolder) {
    return [unavailable(6, LABEL, `not started in ${paths.linuxFolder}`)];
  }
  const si = loadSystemInformation();
  if (!si) return [unavailable(6, LABEL, 'systeminformation is not installed (npm install at the root)')];

  const { senscope } = require(paths.senscope);
  const monitor = new senscope();
  if (!(await monitor.init(0x80040))) {
    return [unavailable(6, LABEL, 'init() on the Linux monitoring library resolved false')];
  }
  const ours = () => monitor.status();
  const theirs = () => Promise.all([si.currentLoad(), si.cpuCurrentSpeed(), si.mem(), si.cpuTemperature(),
    si.disksIO(), si.networkStats()]);
  // The first calls of both sides set up their rate baselines.
  await ours();
  await theirs();
  const document = JSON.parse(await ours());
  const devices = document ? Object.keys(document).length : 0;
  const readings = document ? Object.values(document).reduce((sum, device) => sum + Object.keys(device || {}).length, 0) : 0;

  const samples = await interleaved(quick ? 5 : 15, { ours: () => timed(ours), theirs: () => timed(theirs) });
  return [
    note(6, 'status() document', `${devices} devices, ${readings} readings`),
    measured(6, 'status() on the Linux library', samples.ours, 'ms'),
    measured(6, 'systeminformation, the six calls at once', samples.theirs, 'ms'),
    measured(6, `  ${LABEL}`, ratios(samples.theirs, samples.ours), '×', { atLeast: 10 }),
  ];
});
