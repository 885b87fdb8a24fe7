'use strict';
// Runs in Windows node.exe under wine: opens the shipped Windows library and
// polls its status for a few seconds, or until a device named by argv[3]
// appears (NVIDIA's GPUs come with the rescan after the management library
// has started). Prints one JSON line: { doc, details }.
const { openShippedLibrary } = require('./open-library');
const wanted = process.argv[3] || null;

(async () => {
  const monitor = await openShippedLibrary(process.argv[2]);
  let doc = {};
  for (let tries = 0; tries < 30; tries++) {
    doc = JSON.parse(await monitor.status());
    if (wanted && wanted in doc) break;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const details = await monitor.details();
  monitor.deInit();
  process.stdout.write(`${JSON.stringify({ doc, details })}\n`);
})().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});
