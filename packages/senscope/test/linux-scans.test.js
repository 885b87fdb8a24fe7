'use strict';
// The Linux library's scans, through the addon: name files that hang hold
// neither open nor the rescans, and channels that come and go on a chip that
// stays are found by a rescan.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { inChild } = require('./support/child');
const { FakeTree } = require('./support/fake_tree');
const { fuseUnavailable, mountSlowFiles } = require('./support/slow_fuse');
const { linuxLibraryDir, linuxOnly, scratchFolder } = require('./support/linux');

// In the child: polls status until `done(doc)` holds, 10 s at most (a rescan
// runs every 0.25 s: generous for a loaded machine).
const UNTIL = `async (monitor, done, what) => {
  for (let tries = 0; tries < 100; tries++) {
    const doc = JSON.parse(await monitor.status());
    if (done(doc)) return doc;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the library did not see ' + what + ' within 10 s: ' + await monitor.status());
}`;

test('files that hang, more than the reader threads, hold neither open, the rescans nor other reads: names fall back, a late answer is taken', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  const root = scratchFolder();
  const tree = new FakeTree(root, { cpus: 1 });
  // An interface whose type file is served below.
  tree.write('proc/net/dev', 'Inter-| Receive | Transmit\n face |bytes|bytes\n eth9: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n');
  // Each folder is served by FUSE; a read sleeps its file's delay first,
  // and a file is read whole in two reads (its text, then its end): 20 s is
  // far past any bound below; 2.5 s ends while the test watches.
  // More files hang than the library has reader threads at work at once
  // (8): those that hang do not hold the reads of the others.
  const chip = { name: { text: 'hungchip\n', delaySeconds: 20 } };
  for (let n = 1; n <= 12; n++) {
    chip[`temp${n}_input`] = { text: `${n}000\n` };
    if (n !== 2) chip[`temp${n}_label`] = { text: `Probe ${n}\n`, delaySeconds: 20 };
  }
  const mounts = {
    'sys/class/hwmon/hwmon0': chip,
    'sys/class/thermal/thermal_zone0': {
      type: { text: 'acpitz\n', delaySeconds: 2.5 },
      temp: { text: '27800\n' },
    },
    'sys/class/power_supply/BAT0': {
      type: { text: 'Battery\n', delaySeconds: 20 },
      capacity: { text: '87\n' },
    },
    'proc/sys/kernel': {
      ostype: { text: 'Linux\n' },
      osrelease: { text: '6.1.0-test\n', delaySeconds: 20 },
    },
    // Read at each pass: a clock that hangs is left out, never waited for.
    'sys/devices/system/cpu/cpu0/cpufreq': { scaling_cur_freq: { text: '2000000\n', delaySeconds: 20 } },
    // Read by the scan to leave out loopback: an interface whose type hangs is kept.
    'sys/class/net/eth9': { type: { text: '1\n', delaySeconds: 20 } },
  };
  const servers = [];
  let seen;
  try {
    await Promise.all(Object.entries(mounts).map(async ([folder, files]) => {
      servers.push(await mountSlowFiles(path.join(root, folder), files));
    }));
    seen = await inChild(async ({ senscope }, { libraryDir, root, pids, until }) => {
      const fs = require('fs');
      const path = require('path');
      process.chdir(libraryDir);
      const untilSeen = eval(`(${until})`);
      const monitor = new senscope();
      let start = Date.now();
      const inited = await monitor.init(0);
      const openMs = Date.now() - start;
      const details = await monitor.details();
      // Every value at once, unless a fast file of a mount took past the
      // budget on a loaded machine: then it comes a pass or two later.
      const valued = (device) => device && Object.keys(device).length > 0;
      const first = await untilSeen(monitor, (doc) => valued(doc.hwmon0) && Object.keys(doc.hwmon0).length === 12 &&
        valued(doc['Thermal Zones']) && valued(doc['Power Supply BAT0']), 'the values of the fast files');
      // A chip that comes while the name reads still hang.
      const chip = path.join(root, 'sys', 'class', 'hwmon', 'hwmon1');
      fs.mkdirSync(chip, { recursive: true });
      fs.writeFileSync(path.join(chip, 'name'), 'late\n');
      fs.writeFileSync(path.join(chip, 'temp1_input'), '50000\n');
      const added = await untilSeen(monitor, (doc) => doc.late, 'the added chip');
      const answered = await untilSeen(monitor, (doc) => doc['Thermal Zones'] && 'acpitz 0 Temperature' in doc['Thermal Zones'],
        'the zone type that answered late');
      start = Date.now();
      monitor.deInit();
      const closeMs = Date.now() - start;
      // Reader threads still inside the 20 s reads would hold this process's
      // exit: ending the servers ends those reads.
      for (const pid of pids) process.kill(pid, 'SIGKILL');
      return { inited, openMs, closeMs, details, first, added, answered };
    }, {
      variant: 'none', env: { SENSCOPE_ROOT: root }, timeout: 60000,
      args: { libraryDir: linuxLibraryDir, root, pids: servers.map((s) => s.pid), until: UNTIL },
    });
  } finally {
    for (const server of servers) server.unmount();
  }
  // Bounds far below the 20 s hang, far above the budget: a loaded machine passes them.
  assert.equal(seen.inited, true);
  assert.ok(seen.openMs < 5000, `open took ${seen.openMs} ms`);
  assert.ok(seen.closeMs < 5000, `close took ${seen.closeMs} ms`);
  // As for missing files: the chip's folder name, the channel's quantity and
  // number, a zone without a type, a supply of no known type, no release.
  const fallbacks = {
    hwmon0: Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`Temperature ${i + 1}`, i + 1])),
    'Thermal Zones': { 'Zone 0 Temperature': 27.8 },
    'Power Supply BAT0': { 'Charge Level': 87 },
  };
  for (const [name, readings] of Object.entries(fallbacks)) assert.deepEqual(seen.first[name], readings, name);
  assert.deepEqual(seen.first['Network eth9'], { 'Receive Rate': 0, 'Send Rate': 0, 'Bytes Received': 0, 'Bytes Sent': 0 });
  assert.deepEqual(Object.keys(seen.first['Fake CPU']).sort(),
    ['Busy Time', 'Core 0 Busy Time', 'Core 0 Load', 'Core 0 Total Time', 'Total Load', 'Total Time']);
  assert.ok(seen.details.includes('Linux (release unknown)'), seen.details);
  assert.deepEqual(seen.added.late, { 'Temperature 1': 50 });
  assert.deepEqual(seen.added.hwmon0, fallbacks.hwmon0);
  assert.deepEqual(seen.answered['Thermal Zones'], { 'acpitz 0 Temperature': 27.8 });
});

test('channels that come and go on a chip that stays are found and dropped by rescans', linuxOnly, async () => {
  // Newer drivers keep their channel files in the chip's folder, older ones
  // in its device/ folder: both are watched.
  for (const where of ['', 'device/']) {
    const root = scratchFolder();
    const tree = new FakeTree(root, { cpus: 1 });
    tree.write(`sys/class/hwmon/hwmon0/${where}name`, 'board\n');
    tree.write(`sys/class/hwmon/hwmon0/${where}temp1_label`, 'CPU\n');
    tree.write(`sys/class/hwmon/hwmon0/${where}temp1_input`, '40000\n');
    const seen = await inChild(async ({ senscope }, { libraryDir, root, where, until }) => {
      const fs = require('fs');
      const path = require('path');
      process.chdir(libraryDir);
      const untilSeen = eval(`(${until})`);
      const folder = path.join(root, 'sys', 'class', 'hwmon', 'hwmon0', where);
      const monitor = new senscope();
      await monitor.init(0);
      const first = JSON.parse(await monitor.status());
      fs.writeFileSync(path.join(folder, 'temp3_label'), 'Probe\n');
      fs.writeFileSync(path.join(folder, 'temp3_input'), '21500\n');
      const added = await untilSeen(monitor, (doc) => doc.board && 'Probe Temperature' in doc.board, 'the added channel');
      fs.rmSync(path.join(folder, 'temp1_input'));
      fs.rmSync(path.join(folder, 'temp1_label'));
      const removed = await untilSeen(monitor, (doc) => doc.board && !('CPU Temperature' in doc.board), 'the removed channel');
      monitor.deInit();
      return { first: first.board, added: added.board, removed: removed.board };
    }, { variant: 'none', env: { SENSCOPE_ROOT: root }, args: { libraryDir: linuxLibraryDir, root, where, until: UNTIL } });
    assert.deepEqual(seen, {
      first: { 'CPU Temperature': 40 },
      added: { 'CPU Temperature': 40, 'Probe Temperature': 21.5 },
      removed: { 'Probe Temperature': 21.5 },
    }, `channel files in the chip's ${where || 'own '}folder`);
  }
});

test('reopens keep the last text of a slow file and start no new read of a file that hangs', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  const root = scratchFolder();
  new FakeTree(root, { cpus: 1 });
  let server;
  let seen;
  try {
    // One input hangs far past the test; the other takes 1.5 s, well past
    // the budget, so that it is read off the passes.
    server = await mountSlowFiles(path.join(root, 'sys', 'class', 'hwmon', 'hwmon0'), {
      name: { text: 'board\n' },
      temp1_input: { text: '30000\n', delaySeconds: 1.5 },
      temp2_input: { text: '40000\n', delaySeconds: 60 },
    });
    seen = await inChild(async ({ senscope }, { libraryDir, pid }) => {
      const fs = require('fs');
      process.chdir(libraryDir);
      const threads = () => fs.readdirSync('/proc/self/task').length;
      const monitor = new senscope();
      await monitor.init(0);
      // The slow input's first text, read off the passes.
      let first;
      for (let tries = 0; tries < 100 && !(first && first.board); tries++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        first = JSON.parse(await monitor.status());
      }
      const before = threads();
      const reopened = [];
      for (let round = 0; round < 20; round++) {
        monitor.deInit();
        await monitor.init(0);
        reopened.push(JSON.parse(await monitor.status()).board);
      }
      const after = threads();
      monitor.deInit();
      process.kill(pid, 'SIGKILL');  // ends the read that hangs, so the process can exit
      return { first: first && first.board, reopened, before, after };
    }, { variant: 'none', env: { SENSCOPE_ROOT: root }, timeout: 60000, args: { libraryDir: linuxLibraryDir, pid: server.pid } });
  } finally {
    if (server) server.unmount();
  }
  assert.deepEqual(seen.first, { 'Temperature 1': 30 });
  // Each reopen has the slow input's last text at once; the hanging one
  // stays absent, and no reopen adds a thread for it.
  for (const board of seen.reopened) assert.deepEqual(board, { 'Temperature 1': 30 });
  assert.ok(seen.after - seen.before <= 4, `threads ${seen.before} before 20 reopens, ${seen.after} after`);
});
