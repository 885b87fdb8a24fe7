'use strict';
// Runs in Windows node.exe under wine for bench/figures/windows_library.js:
// status() of the addon on the shipped Windows library, one call at a time,
// each the library's sample spacing after the last so that every pass reads
// the system again. Prints one JSON line: { devices, readings, ms: [...] }.
const path = require('path');

const [packageDir, rounds] = [process.argv[2], Number(process.argv[3])];
const { senscope } = require(packageDir);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

(async () => {
  const monitor = new senscope();
  const previous = process.cwd();
  process.chdir(path.join(packageDir, 'prebuilds', 'win32-x64', 'monitors', 'windows'));
  const opened = await monitor.init(0x80040);
  process.chdir(previous);
  if (!opened) throw new Error('init() on the Windows library resolved false');
  const document = JSON.parse(await monitor.status());
  const ms = [];
  for (let round = 0; round < rounds; round++) {
    await sleep(60);
    const start = process.hrtime.bigint();
    await monitor.status();
    ms.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  monitor.deInit();
  const readings = Object.values(document).reduce((sum, device) => sum + Object.keys(device || {}).length, 0);
  process.stdout.write(`${JSON.stringify({ devices: Object.keys(document).length, readings, ms })}\n`);
})().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});
