'use strict';
// Stress settings. A profile gives every setting; command-line flags
// (--seconds 30, --workers 4, ...) override single ones.
//
//   seconds        how long each stand-in is churned
//   mainInstances  instances on the main thread at once
//   workers        Workers alive at once, each with workerInstances instances
//   inFlight       most requests one instance has outstanding at once
//   exitRounds     processes that exit with requests pending, per stand-in
//   boundMs        time within which every promise that should settle does,
//                  and within which a Worker's terminate() completes
//   seed           seed of the misbehaving stand-in and of the choices here
const { standins } = require('./standins');

const profiles = {
  // About two minutes in all, for CI.
  ci: { seconds: 45, mainInstances: 8, workers: 3, workerInstances: 4, inFlight: 4,
    exitRounds: 6, boundMs: 30000 },
  // An hour or more, for a machine left alone: 30 minutes per stand-in.
  long: { seconds: 1800, mainInstances: 40, workers: 6, workerInstances: 8, inFlight: 8,
    exitRounds: 300, boundMs: 30000 },
  // Under the sanitizer builds (scripts/sanitize.js): shorter, with room
  // for their slower calls and Worker teardown.
  'sanitize-asan': { seconds: 12, mainInstances: 6, workers: 3, workerInstances: 3, inFlight: 3,
    exitRounds: 4, boundMs: 60000 },
  'sanitize-tsan': { seconds: 12, mainInstances: 4, workers: 2, workerInstances: 2, inFlight: 2,
    exitRounds: 3, boundMs: 120000 },
};

function parse(argv) {
  const flags = {};
  for (let i = 0; i < argv.length; i += 1) {
    const name = argv[i].startsWith('--') ? argv[i].slice(2) : null;
    if (name === null || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    flags[name.replace(/-([a-z])/g, (_, c) => c.toUpperCase())] = argv[i + 1];
    i += 1;
  }
  const profile = profiles[flags.profile || 'ci'];
  if (!profile) throw new Error(`unknown profile ${flags.profile}; one of ${Object.keys(profiles).join(', ')}`);
  const settings = { ...profile, seed: Number(process.env.STRESS_SEED || Date.now() % 100000),
    standins: Object.keys(standins).join(',') };
  for (const [name, value] of Object.entries(flags)) {
    if (name === 'profile') continue;
    if (!(name in settings)) throw new Error(`unknown setting --${name}`);
    settings[name] = typeof settings[name] === 'number' ? Number(value) : value;
    if (Number.isNaN(settings[name])) throw new Error(`--${name} needs a number`);
  }
  return settings;
}

module.exports = { profiles, parse };
