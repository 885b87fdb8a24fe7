'use strict';
// Loaded into every node.exe that the Windows test runs start under wine
// (through NODE_OPTIONS, so the processes the tests start get it too).
// Under load, wine's CreateProcess now and then refuses to start a process,
// which Node reports as "spawn UNKNOWN": spawn throws it and spawnSync
// returns it, at once, with nothing started. Such a start is tried again a
// little later, up to five times; a process that starts and then fails is
// left as it is. Real Windows has no such refusals to mend.
const childProcess = require('child_process');

const original = { spawn: childProcess.spawn, spawnSync: childProcess.spawnSync };
const attempts = 5;
const pause = new Int32Array(new SharedArrayBuffer(4));
const wait = (attempt) => Atomics.wait(pause, 0, 0, 100 * attempt);
const refused = (error) => Boolean(error) && error.code === 'UNKNOWN' && /^spawn/.test(error.syscall || '');

childProcess.spawn = function spawn(...args) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return original.spawn.apply(this, args);
    } catch (error) {
      if (!refused(error) || attempt === attempts) throw error;
      wait(attempt);
    }
  }
};

childProcess.spawnSync = function spawnSync(...args) {
  for (let attempt = 1; ; attempt += 1) {
    const result = original.spawnSync.apply(this, args);
    if (!refused(result.error) || attempt === attempts) return result;
    wait(attempt);
  }
};
