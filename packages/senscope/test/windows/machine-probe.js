'use strict';
// Runs in Windows node.exe under wine: opens the shipped Windows library,
// and takes two status documents a little over a second apart, each right
// after reading the Linux counters it should agree with (wine shows Linux
// files under Z:). Prints one JSON line: { first, second, details, reference }.
const fs = require('fs');
const { openShippedLibrary } = require('./open-library');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const linuxFile = (file) => fs.readFileSync(`Z:${file.replace(/\//g, '\\')}`, 'utf8');
const counters = () => ({ time: performance.now(), stat: linuxFile('/proc/stat'), netDev: linuxFile('/proc/net/dev') });

(async () => {
  const monitor = await openShippedLibrary(process.argv[2]);
  const before = counters();
  const first = JSON.parse(await monitor.status());
  await sleep(1100);
  const after = counters();
  const second = JSON.parse(await monitor.status());
  const details = await monitor.details();
  monitor.deInit();
  const reference = { before, after, meminfo: linuxFile('/proc/meminfo') };
  process.stdout.write(`${JSON.stringify({ first, second, details, reference })}\n`);
})().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});
