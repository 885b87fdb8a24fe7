'use strict';
// What the stress run needs of each stand-in library: where it is, what its
// processes need in their environment, how long to churn it (a share of the
// run's seconds), how to set it up, and how many times a close or open met
// another call inside it.
const path = require('path');
const { loadScripted } = require('../support/scripted');
const { variantDir, misbehavingDir, libraryFile } = require('../support/paths');
const { fixturesDir, linuxLibraryDir } = require('../support/linux');

// The Linux library keeps no journal: what it shows is a crash, a hang or a
// sanitizer's report.
const linuxWatch = () => () => ({ overlaps: 0, violations: 0 });

// A board with readings of every rule, a device excluded after the first
// pass, a details text, and calls slow enough for overlaps to show.
const scriptedScenario = {
  devices: [
    { name: 'Board', readings: [
      { kind: 1, index: 0, label: 'Temperature', value: 41.5 },
      { kind: 3, index: 1, label: 'CPU', value: 1180 },
      { kind: 8, index: 2, label: 'Throttling', unit: 'Yes/No', value: 0 },
    ] },
    { name: 'S.M.A.R.T.: Disk 0', readings: [{ kind: 1, index: 0, label: 'Life', value: 99 }] },
  ],
  details: { text: 'scripted details' },
  delayMicros: { OpenMonitor: 3000, CloseMonitor: 1000, GetDetailsText: 500, RefreshDevice: 200 },
};

const standins = {
  scripted: {
    dir: () => variantDir('full'),
    // Starts counting; returns a function that reads the overlaps so far.
    watch() {
      const stub = loadScripted();
      stub.configure(scriptedScenario);
      let overlaps = 0;
      // The journal keeps every call; read and clear it now and then, so it
      // stays small through a long run.
      const poll = () => {
        overlaps += stub.journal().overlaps;
        stub.reset();
      };
      const timer = setInterval(poll, 500);
      return () => {
        clearInterval(timer);
        poll();
        return { overlaps, violations: 0 };
      };
    },
  },
  misbehaving: {
    dir: () => misbehavingDir,
    watch() {
      const koffi = require('koffi');
      const lib = koffi.load(path.resolve('lib', libraryFile));
      const stats = lib.func('const char* misbehaving_stats()');
      return () => JSON.parse(stats());
    },
  },
};

if (process.platform === 'linux') {
  // Over the fake tree of the tests, and over this machine's own /sys and /proc.
  standins['linux-tree'] = {
    dir: () => linuxLibraryDir,
    env: () => ({ SENSCOPE_ROOT: path.join(fixturesDir, 'linux-machine') }),
    share: 0.5,
    watch: linuxWatch,
  };
  standins['linux-machine'] = {
    dir: () => linuxLibraryDir,
    env: () => ({ SENSCOPE_ROOT: '' }),
    share: 0.5,
    watch: linuxWatch,
  };
}

module.exports = { standins };
