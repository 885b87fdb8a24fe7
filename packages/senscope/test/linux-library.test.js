'use strict';
// The Linux monitoring library, through the addon, against fake sysfs and
// procfs trees: the documents it gives, exactly, and what it survives.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { inChild } = require('./support/child');
const { FakeTree } = require('./support/fake_tree');
const { fuseUnavailable, mountSlowFiles } = require('./support/slow_fuse');
const { linuxLibraryDir, fixturesDir, linuxOnly, copyTree, scratchFolder } = require('./support/linux');

// In a child whose current directory holds the library: init, then one
// status pass per step; before a step's pass, the files of its overlay tree
// are copied over the root. Returns { inited, details, documents }. With
// settleMs, the steps after the first wait that long first (so that name
// files slow to answer on a loaded machine have answered, and the rescans
// they bring are done).
function runLibrary(root, steps, extraEnv = {}, { timeout, settleMs = 0 } = {}) {
  return inChild(async ({ senscope, sleep }, { libraryDir, root, steps, settleMs }) => {
    const fs = require('fs');
    process.chdir(libraryDir);
    const monitor = new senscope();
    const inited = await monitor.init(0x80040);
    const documents = [];
    const details = inited ? await monitor.details() : '';
    for (const overlay of inited ? steps : []) {
      if (documents.length === 1) await sleep(settleMs);
      // Each file is replaced whole (a copy, then a rename), as the kernel's
      // files change: the library's own thread reads the tree four times a
      // second and must never find a file cut short by the copy.
      if (overlay) {
        const path = require('path');
        const replace = (from, to) => {
          for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
            const source = path.join(from, entry.name);
            const target = path.join(to, entry.name);
            if (entry.isDirectory()) {
              fs.mkdirSync(target, { recursive: true });
              replace(source, target);
            } else {
              fs.copyFileSync(source, `${target}.new`);
              fs.renameSync(`${target}.new`, target);
            }
          }
        };
        replace(overlay, root);
      }
      documents.push(JSON.parse(await monitor.status()));
    }
    monitor.deInit();
    return { inited, details, documents };
  }, { variant: 'none', env: { SENSCOPE_ROOT: root, ...extraEnv }, args: { libraryDir: linuxLibraryDir, root, steps, settleMs }, timeout });
}

// The fixture machine as every refresh shows it, loads and rates aside. The
// totals are the counters themselves: busy and all jiffies of USER_HZ 100
// (CPU 1500 of 9600, later 1680 of 10050), 512-byte sectors, bytes.
const machine = (later) => ({
  'Test CPU 3000': {
    'Core 0 Clock': later ? 2900 : 3100, 'Core 1 Clock': later ? 2200 : 1800.5,
    'Busy Time': later ? 16.8 : 15, 'Total Time': later ? 100.5 : 96,
    'Core 0 Busy Time': later ? 9.5 : 8, 'Core 0 Total Time': later ? 51 : 48.5,
    'Core 1 Busy Time': later ? 7.3 : 7, 'Core 1 Total Time': later ? 49.5 : 47.5,
  },
  Memory: {
    'Total Memory': 16, 'Used Memory': 12, 'Available Memory': 4, 'Memory Load': 75,
    'Total Swap': 2, 'Used Swap': 1, 'Available Swap': 1, 'Swap Load': 50,
  },
  System: { Uptime: (later ? 102 : 100) / 3600 },
  nct6775: {
    'Vcore Voltage': 1.104, 'Vcore Voltage Alarm': 'Yes',
    'SYSTIN Temperature': later ? 46 : 45, 'SYSTIN Temperature Alarm': 'No', 'Temperature 2': 38.5,
    'Fan CPU': 1180, 'Fan CPU Alarm': 'No', 'Fan 2': 0, 'Fan 2 Fault': 'Yes', 'Rear Fan': 900,
    'Current 1': 1.5, 'Package Power': 65,
  },
  'nvme Example SSD 1TB': { 'Temperature 1': 35.85, 'Temperature 2': 40 },
  'Sensors Drive: external': { 'Temperature 1': 30 },
  'Thermal Zones': { 'acpitz 0 Temperature': 27.8 },
  'Battery BAT0': { Charging: 'Yes', 'Fully Charged': 'No', 'Charge Level': 87, Voltage: 12.6, 'Remaining Energy': 45 },
  'Power Supply AC': { Online: 'Yes' },
  'Disk sda': { 'Bytes Read': (later ? 6000 : 2000) * 512, 'Bytes Written': (later ? 6000 : 4000) * 512 },
  'Network eth0': { 'Bytes Received': later ? 4e6 : 1e6, 'Bytes Sent': later ? 7e5 : 2e5 },
});
// The rates a document gives, apart from the rest.
const RATE_LABELS = ['Read Rate', 'Write Rate', 'Busy', 'Receive Rate', 'Send Rate'];
const withoutRates = (readings) => Object.fromEntries(Object.entries(readings).filter(([label]) => !RATE_LABELS.includes(label)));

// The rates of a document, whose clock is the monotonic one and so not the
// tree's: each pair of them stands in the ratio of the counters' changes.
function ratesOf(doc) {
  const disk = doc['Disk sda'];
  const net = doc['Network eth0'];
  return { disk, net, values: [disk['Read Rate'], disk['Write Rate'], disk.Busy, net['Receive Rate'], net['Send Rate']] };
}
function assertRatesInRatio(doc) {
  const { disk, net, values } = ratesOf(doc);
  for (const value of values) assert.ok(value > 0, `${value} in ${JSON.stringify({ disk, net })}`);
  // sda 4000 sectors read, 2000 written, 500 ms busy; eth0 3 MB in, 0.5 MB out.
  const near = (a, b) => Math.abs(a - b) <= 1e-9 * Math.abs(b);
  assert.ok(near(disk['Read Rate'] / disk['Write Rate'], 2));
  // Busy is kept within 100%: the window here is far shorter than 0.5 s.
  assert.ok(near(disk.Busy, Math.min(100, disk['Read Rate'] * 50 / 2.048)));
  assert.ok(near(net['Receive Rate'] / net['Send Rate'], 6));
}

test('the fixture machine, before and after a second sample', linuxOnly, async () => {
  const root = copyTree('linux-machine');
  const later = path.join(fixturesDir, 'linux-machine-later');
  const { inited, documents } = await runLibrary(root, [null, later, null]);
  assert.equal(inited, true);
  const [first, second, third] = documents;

  // The first pass follows open at once, and no counter moved between: loads
  // since boot (CPU 1500 of 9600 jiffies busy, core 0 800 of 4850, core 1
  // 700 of 4750), rates of zero. Every key is there from the first pass on.
  const expected = machine(false);
  Object.assign(expected['Test CPU 3000'], { 'Total Load': 15.625, 'Core 0 Load': 100 * 800 / 4850, 'Core 1 Load': 100 * 700 / 4750 });
  Object.assign(expected['Disk sda'], { 'Read Rate': 0, 'Write Rate': 0, Busy: 0 });
  Object.assign(expected['Network eth0'], { 'Receive Rate': 0, 'Send Rate': 0 });
  assert.deepEqual(first, expected);

  // The later tree: CPU 180 of 450 jiffies busy (core 0 150 of 250, core 1
  // 30 of 200), over the window since open.
  for (const doc of [second, third]) {
    const rest = structuredClone(doc);
    assertRatesInRatio(rest);
    const laterMachine = machine(true);
    Object.assign(laterMachine['Test CPU 3000'], { 'Total Load': 40, 'Core 0 Load': 60, 'Core 1 Load': 15 });
    rest['Disk sda'] = withoutRates(rest['Disk sda']);
    rest['Network eth0'] = withoutRates(rest['Network eth0']);
    assert.deepEqual(rest, laterMachine);
  }
});

test('loads of the first pass measure from open: the counters open saw are their start', linuxOnly, async () => {
  // The tree moves on between open and the first pass; without a sample
  // taken at open, that pass would have nothing to measure against.
  const root = copyTree('linux-machine');
  const { documents } = await runLibrary(root, [path.join(fixturesDir, 'linux-machine-later')]);
  const cpu = documents[0]['Test CPU 3000'];
  assert.deepEqual([cpu['Total Load'], cpu['Core 0 Load'], cpu['Core 1 Load']], [40, 60, 15]);
});

test('a FIFO in place of sensor files holds neither open nor a pass', linuxOnly, async () => {
  const root = copyTree('linux-machine');
  const chip = path.join(root, 'sys', 'class', 'hwmon', 'hwmon0');
  for (const file of ['name', 'temp1_input', 'in0_label']) {
    fs.rmSync(path.join(chip, file));
    execFileSync('mkfifo', [path.join(chip, file)]);
  }
  // A blocking open of a FIFO waits for a writer that never comes: the
  // child would be killed at the timeout and the case fail.
  const { documents } = await runLibrary(root, [null, null], {}, { timeout: 30000 });
  const chipDoc = documents[1].hwmon0;
  assert.ok(chipDoc, `the chip, named by its folder: ${Object.keys(documents[1])}`);
  assert.equal(chipDoc['SYSTIN Temperature'], undefined);
  assert.equal(chipDoc['Voltage 0'], 1.104);
});

test('the document text keeps the screened-looking hwmon name apart and orders keys by byte', linuxOnly, async () => {
  const { documents } = await runLibrary(copyTree('linux-machine'), [null, null]);
  // Renamed, the chip is not screened: the second pass still has it.
  assert.deepEqual(documents[1]['Sensors Drive: external'], { 'Temperature 1': 30 });
  assert.deepEqual(Object.keys(documents[0]), Object.keys(documents[0]).sort());
});

test('passes of several instances at once, while the tree changes under them', linuxOnly, async () => {
  const root = copyTree('linux-machine');
  const later = path.join(fixturesDir, 'linux-machine-later');
  const documents = await inChild(async ({ senscope }, { libraryDir, root, later }) => {
    const fs = require('fs');
    process.chdir(libraryDir);
    const monitors = [new senscope(), new senscope(), new senscope()];
    for (const monitor of monitors) await monitor.init(0);
    const passes = [];
    for (let round = 0; round < 4; round++) passes.push(...monitors.map((monitor) => monitor.status()));
    fs.cpSync(later, root, { recursive: true, force: true });
    const texts = await Promise.all(passes);
    return texts.map((text) => JSON.parse(text));
  }, { variant: 'none', env: { SENSCOPE_ROOT: root }, args: { libraryDir: linuxLibraryDir, root, later } });
  // Each pass sees one tree or the other for each file it reads; every
  // reading it gives is one of the two trees' values.
  const before = machine(false);
  const after = machine(true);
  for (const doc of documents) {
    assert.deepEqual(Object.keys(doc), Object.keys(after).sort());
    for (const [device, readings] of Object.entries(doc)) {
      for (const [label, value] of Object.entries(readings || {})) {
        const known = [before[device] && before[device][label], after[device] && after[device][label]];
        if (/Load|Rate|^Busy$/.test(label)) assert.equal(typeof value, 'number', `${device} / ${label}`);
        else assert.ok(known.includes(value), `${device} / ${label}: ${value}`);
      }
    }
  }
});

test('details: the machine and the sources found and not found', linuxOnly, async () => {
  const { details } = await runLibrary(copyTree('linux-machine'), []);
  for (const line of [
    'Kernel: Linux 6.1.0-test',
    'CPU: Test CPU 3000, 2 logical processors',
    'Memory: 16.0 GiB',
    '  /proc/stat: load of 2 processors',
    '  cpufreq: clock of 1 processors',
    '  /proc/cpuinfo: clock of 1 processors',
    '  /sys/class/hwmon: 3 hwmon chips (nct6775, nvme Example SSD 1TB, Sensors Drive: external)',
    '  /proc/diskstats: disks sda',
    '  /proc/net/dev: interfaces eth0',
  ]) {
    assert.ok(details.split('\n').includes(line), `details lack "${line}":\n${details}`);
  }
});

test('a tree with only /proc/stat: the CPU by its load, every other source noted as missing', linuxOnly, async () => {
  const root = copyTree('linux-machine');
  for (const entry of fs.readdirSync(root)) fs.rmSync(path.join(root, entry), { recursive: true });
  fs.mkdirSync(path.join(root, 'proc'));
  fs.copyFileSync(path.join(fixturesDir, 'linux-machine', 'proc', 'stat'), path.join(root, 'proc', 'stat'));
  const { documents, details } = await runLibrary(root, [null]);
  // Loads since boot: no counter moved since open.
  assert.deepEqual(documents, [{ CPU: {
    'Total Load': 15.625, 'Core 0 Load': 100 * 800 / 4850, 'Core 1 Load': 100 * 700 / 4750,
    'Busy Time': 15, 'Total Time': 96, 'Core 0 Busy Time': 8, 'Core 0 Total Time': 48.5, 'Core 1 Busy Time': 7, 'Core 1 Total Time': 47.5,
  } }]);
  for (const missing of ['/proc/cpuinfo (CPU model and clock)', '/proc/meminfo (memory)',
    '/sys/class/hwmon (hwmon chips)', '/sys/class/thermal (thermal zones)',
    '/sys/class/power_supply (batteries and power supplies)', '/proc/diskstats (disks)',
    '/proc/net/dev (network interfaces)', '/sys/devices/system/cpu/cpu*/cpufreq (CPU clock)']) {
    assert.ok(details.includes(`  ${missing}\n`), `details lack "${missing}":\n${details}`);
  }
});

test('/proc/stat counters near 2^64 read as the share they are, not wrapped to an idle processor', linuxOnly, async () => {
  const root = scratchFolder();
  fs.mkdirSync(path.join(root, 'proc'));
  fs.writeFileSync(path.join(root, 'proc', 'stat'), [
    'cpu  18446744073709551615 2 0 18446744073709551615',
    'cpu0 18446744073709551615 1 0 100',
    'cpu1 3 0 0 18446744073709551615',
    'cpu2 9223372036854775808 9223372036854775808 0 0 0 0 0 0',
    'cpu3 30 0 10 60 0 0 0 0',
    '',
  ].join('\n'));
  const { documents } = await runLibrary(root, [null, null]);
  // Nothing moves: loads since boot. Sums past 64 bits keep their share:
  // the total as busy as idle, core 1 busy 3 of 2^64 + 2 jiffies (halved,
  // 1 of 2^63 + 1), and their times are the halved sums too.
  const cpu = { 'Total Load': 50, 'Core 0 Load': 100, 'Core 1 Load': 100 / 2 ** 63, 'Core 2 Load': 100, 'Core 3 Load': 40 };
  const seconds = (jiffies) => Number(jiffies) / 100;
  const max = 2n ** 64n - 1n;
  Object.assign(cpu, {
    'Busy Time': seconds((max + 2n) / 4n), 'Total Time': seconds((2n * max + 2n) / 4n),  // halved twice
    'Core 0 Busy Time': seconds(max / 2n), 'Core 0 Total Time': seconds((max + 101n) / 2n),
    'Core 1 Busy Time': seconds(1n), 'Core 1 Total Time': seconds(2n ** 63n + 1n),
    'Core 2 Busy Time': seconds(max / 2n + 1n), 'Core 2 Total Time': seconds(max / 2n + 1n),
    'Core 3 Busy Time': 0.4, 'Core 3 Total Time': 1,
  });
  assert.deepEqual(documents, [{ CPU: cpu }, { CPU: cpu }]);
});

test('open fails when the root folder does not exist', linuxOnly, async () => {
  const { inited } = await runLibrary(path.join(fixturesDir, 'no-such-tree'), []);
  assert.equal(inited, false);
});

test('garbage in every file, and a link to an endless device: no crash, and nothing made up', linuxOnly, async () => {
  const root = copyTree('linux-machine');
  const garbage = Buffer.from('\xff\x00cpu cpu0 : -1 99999999999999999999999 nan inf\n:\n\n', 'latin1');
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push(full);
    }
  };
  walk(root);
  // Open sees the good tree; the second refresh meets garbage in every file.
  const broken = copyTree('linux-machine');
  for (const file of files) {
    const relative = path.relative(root, file);
    fs.writeFileSync(path.join(broken, relative), garbage);
  }
  const { documents } = await runLibrary(root, [null, broken], {}, { settleMs: 1500 });
  // Values that no longer parse are gone; what stays is what the earlier refresh could not change.
  assert.deepEqual(documents[1], {
    'Test CPU 3000': null, Memory: null, System: null, nct6775: null, 'nvme Example SSD 1TB': null,
    'Sensors Drive: external': null, 'Thermal Zones': null, 'Battery BAT0': { Charging: 'No', 'Fully Charged': 'No' },
    'Power Supply AC': null, 'Disk sda': null, 'Network eth0': null,
  });

  // Garbage from the start, and /proc/stat a link to a device that never
  // ends: open finds what little parses, and still opens.
  fs.rmSync(path.join(broken, 'proc', 'stat'));
  fs.symlinkSync('/dev/zero', path.join(broken, 'proc', 'stat'));
  const { inited, documents: fromGarbage } = await runLibrary(broken, [null, null]);
  assert.equal(inited, true);
  for (const doc of fromGarbage) {
    for (const device of Object.values(doc || {})) {
      for (const value of Object.values(device || {})) assert.ok(['number', 'string'].includes(typeof value));
    }
  }
});

// In a child whose current directory holds the library, with SENSCOPE_ROOT
// at a fresh scratch folder: `body` gets the context, its args, and the
// fake-tree helpers to build that folder's tree.
function withFakeTree(body, args = {}, { timeout, env = {} } = {}) {
  const root = scratchFolder();
  return inChild(async (context, all) => {
    process.chdir(all.libraryDir);
    return (eval(`(${all.body})`))(context, { ...all.args, root: all.root, ...require(all.fakeTree) });
  }, {
    variant: 'none', env: { SENSCOPE_ROOT: root, ...env }, timeout,
    args: { libraryDir: linuxLibraryDir, root, args, body: body.toString(), fakeTree: require.resolve('./support/fake_tree') },
  });
}

test('two callers at any rates, and inits of a third, see loads and rates over windows of their own', linuxOnly, async () => {
  // Every processor busy 100 ms, idle 100 ms; eth0 receiving 20 MB/s. Over
  // any window of a second or more, load is near 50% and the rate near 20;
  // over the 15 ms between a fast caller's passes, load is 0 or 100.
  const seen = await withFakeTree(async ({ senscope }, { root, FakeTree, moveCounters }) => {
    const tree = new FakeTree(root, { cpus: 2, interfaces: ['eth0'] });
    const stop = moveCounters(tree, { busyMs: 100, idleMs: 100, bytesPerSecond: 20e6 });
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const [slow, fast, reopening] = [new senscope(), new senscope(), new senscope()];
    await slow.init(0);
    await fast.init(0);
    let done = false;
    const fastLoop = (async () => { while (!done) { await fast.status(); await sleep(15); } })();
    const initLoop = (async () => { while (!done) { await reopening.init(0); await sleep(300); } })();
    await sleep(1200);
    const seen = [];
    for (let i = 0; i < 5; i++) {
      const doc = JSON.parse(await slow.status());
      seen.push({ ...doc['Fake CPU'], ...doc['Network eth0'] });
      await sleep(1000);
    }
    done = true;
    await Promise.all([fastLoop, initLoop]);
    stop();
    return seen;
  });
  for (const readings of seen) {
    for (const label of ['Total Load', 'Core 0 Load', 'Core 1 Load']) {
      assert.ok(readings[label] >= 30 && readings[label] <= 70, `${label} ${readings[label]} in ${JSON.stringify(seen)}`);
    }
    // The writer shares this process: on a loaded machine it can fall a
    // few hundred ms behind, and the file then lags the clock the window is
    // measured by (a 220 ms lag reads as 24.4). Loads, a ratio of jiffies,
    // do not lag; the bound on rates is as wide as theirs.
    const rate = readings['Receive Rate'];
    assert.ok(rate >= 12 && rate <= 28, `Receive Rate ${rate} in ${JSON.stringify(seen)}`);
  }
});

for (const pool of [1, 4, 16]) {
  test(`a close leaves nothing of its root on any of ${pool} pool threads: no descriptor, no library thread`, linuxOnly, async () => {
    const { open, closed } = await withFakeTree(async ({ senscope }, { root, FakeTree, pool }) => {
      const fs = require('fs');
      // A chip, so that its sensor files start reader threads at open.
      new FakeTree(root, { cpus: 2, interfaces: ['eth0'], disks: ['sda'], chips: [{ name: 'board', temps: { Board: 40000 } }] });
      const realRoot = fs.realpathSync(root);
      const entries = (folder, each) => fs.readdirSync(folder).flatMap((name) => {
        try { return [each(`${folder}/${name}`)]; } catch { return []; }  // gone while listed
      });
      const state = () => ({
        descriptors: entries('/proc/self/fd', (fd) => fs.readlinkSync(fd))
          .filter((target) => target === realRoot || target.startsWith(`${realRoot}/`)),
        threads: entries('/proc/self/task', (task) => fs.readFileSync(`${task}/comm`, 'utf8').trim())
          .filter((name) => name.startsWith('senscope-')),
      });
      // More passes at once than the pool has threads, so that every pool
      // thread runs some and keeps its pass's list.
      const monitors = Array.from({ length: 2 * pool }, () => new senscope());
      for (const monitor of monitors) await monitor.init(0);
      for (let round = 0; round < 5; round++) await Promise.all(monitors.map((monitor) => monitor.status()));
      const open = state();
      for (const monitor of monitors) monitor.deInit();
      // The last deInit's close runs on the pool: look until it has.
      let closed = state();
      for (const deadline = Date.now() + 10000; (closed.descriptors.length || closed.threads.length) && Date.now() < deadline;) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        closed = state();
      }
      return { open, closed };
    }, { pool }, { env: { UV_THREADPOOL_SIZE: String(pool) } });
    // While open, the library holds its root and runs its threads, so the
    // checks after the close look at what is really there.
    assert.ok(open.descriptors.length > 0, JSON.stringify(open));
    assert.ok(open.threads.includes('senscope-rescan') && open.threads.includes('senscope-reader'), JSON.stringify(open));
    assert.deepEqual(closed, { descriptors: [], threads: [] });
  });
}

test('devices that come and go: found and dropped by rescans of the open library', linuxOnly, async () => {
  const { added, removed } = await withFakeTree(async ({ senscope }, { root, FakeTree }) => {
    const tree = new FakeTree(root, { cpus: 2, interfaces: ['eth0'], disks: ['sda'] });
    const monitor = new senscope();
    await monitor.init(0);
    const until = async (done) => {
      for (let tries = 0; tries < 100; tries++) {
        const doc = JSON.parse(await monitor.status());
        if (done(doc)) return doc;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error('the library did not see the change within 10 s');
    };
    const first = JSON.parse(await monitor.status());
    if (!first['Network eth0'] || !first['Disk sda']) throw new Error(JSON.stringify(first));
    tree.addInterface('veth1');
    tree.addDisk('sdb');
    tree.setOnline(2, true);
    tree.addChip('hwmon0', { name: 'late', temps: { Board: 40000 } });
    tree.flush();
    const added = await until((doc) => doc['Network veth1'] && doc['Disk sdb'] && doc.late && 'Core 2 Load' in doc['Fake CPU']);
    tree.removeInterface('eth0');
    tree.removeDisk('sda');
    tree.setOnline(1, false);
    tree.flush();
    const removed = await until((doc) => !('Network eth0' in doc) && !('Disk sda' in doc));
    monitor.deInit();
    return { added, removed };
  });
  assert.deepEqual(added.late, { 'Board Temperature': 40 });
  assert.deepEqual(added['Network veth1'], { 'Receive Rate': 0, 'Send Rate': 0, 'Bytes Received': 0, 'Bytes Sent': 0 });
  assert.deepEqual(Object.keys(removed).sort(), ['Disk sdb', 'Fake CPU', 'Memory', 'Network veth1', 'late']);
  assert.deepEqual(Object.keys(removed['Fake CPU']).sort(), ['Busy Time', 'Core 0 Busy Time', 'Core 0 Load', 'Core 0 Total Time',
    'Core 2 Busy Time', 'Core 2 Load', 'Core 2 Total Time', 'Total Load', 'Total Time']);
});

test('4,096 processors: every load and clock, in blocks, the totals on the first', linuxOnly, async () => {
  const doc = await withFakeTree(async ({ senscope }, { root, FakeTree }) => {
    new FakeTree(root, { cpus: 4096, cpufreq: true });
    const monitor = new senscope();
    await monitor.init(0);
    return JSON.parse(await monitor.status());
  }, {}, { timeout: 300000 });
  const cpuDevices = Object.keys(doc).filter((name) => name.startsWith('Fake CPU'));
  assert.equal(cpuDevices[0], 'Fake CPU');
  for (const label of ['Total Load', 'Busy Time', 'Total Time']) assert.ok(label in doc['Fake CPU'], label);
  // Four readings a processor and three for all of them: blocks of 127 fit the 512 a device holds.
  for (const name of cpuDevices) assert.ok(Object.keys(doc[name]).length <= 512, `${name}: ${Object.keys(doc[name]).length}`);
  assert.equal(cpuDevices.length, Math.ceil(4096 / 127));
  const all = Object.assign({}, ...cpuDevices.map((name) => doc[name]));
  for (let n = 0; n < 4096; n++) {
    assert.equal(all[`Core ${n} Clock`], 1000 + n / 1000, `Core ${n} Clock`);
    for (const reading of ['Load', 'Busy Time', 'Total Time']) assert.equal(typeof all[`Core ${n} ${reading}`], 'number', `Core ${n} ${reading}`);
  }
  assert.deepEqual(Object.keys(doc['Fake CPU Cores 127-253']).length, 127 * 4);
});

test('names and labels from files: keys unique as the document writes them, never paths', linuxOnly, async () => {
  const { doc, details } = await withFakeTree(async ({ senscope }, { root, FakeTree }) => {
    const fs = require('fs');
    const path = require('path');
    const bytes = (text) => Buffer.from(text, 'latin1');
    const tree = new FakeTree(root, { cpus: 1 });
    const chips = [['twin\0a'], ['twin\0b'], ['\0hidden'], ['chip\xff\xfe'], ['chip\xfd\xfe'], ['chip']];
    chips.forEach(([name], n) => tree.addChip(`hwmon${n}`, { name: bytes(name), temps: { [bytes('CPU\xb0')]: 1000 } }));
    // Two labels that differ only in invalid bytes, on one chip.
    tree.write('sys/class/hwmon/hwmon9/name', 'labels');
    tree.write('sys/class/hwmon/hwmon9/temp1_label', bytes('CPU\xb0'));
    tree.write('sys/class/hwmon/hwmon9/temp1_input', '1000');
    tree.write('sys/class/hwmon/hwmon9/temp2_label', bytes('CPU\xb1'));
    tree.write('sys/class/hwmon/hwmon9/temp2_input', '2000');
    tree.write('sys/class/hwmon/hwmon9/device/model', bytes('\0'));
    // Labels too long for the record keep their quantity and flag words.
    tree.write('sys/class/hwmon/hwmon10/name', 'long');
    for (const n of [1, 2]) {
      tree.write(`sys/class/hwmon/hwmon10/temp${n}_label`, `${'é'.repeat(250)}${n}`);
      tree.write(`sys/class/hwmon/hwmon10/temp${n}_input`, `${n}000`);
    }
    tree.write('sys/class/hwmon/hwmon10/temp1_alarm', '0');
    tree.write('sys/class/hwmon/hwmon10/temp1_crit_alarm', '1');
    // Interfaces whose names differ only in invalid bytes, and one that
    // would lead a path out of the tree.
    fs.appendFileSync(path.join(root, 'proc/net/dev'), bytes(
      'e\xff1: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\ne\xfe1: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n' +
      '../../../../../outside/x: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n'));
    // A chip whose name links outside the tree.
    const outside = path.join(path.dirname(root), `outside-${process.pid}`);
    fs.writeFileSync(outside, 'OUTSIDE');
    fs.mkdirSync(path.join(root, 'sys/class/hwmon/hwmon20'));
    fs.symlinkSync(outside, path.join(root, 'sys/class/hwmon/hwmon20/name'));
    fs.writeFileSync(path.join(root, 'sys/class/hwmon/hwmon20/temp1_input'), '5000');
    const monitor = new senscope();
    await monitor.init(0);
    const text = await monitor.status();
    const details = await monitor.details();
    fs.rmSync(outside);
    return { doc: JSON.parse(text), details, text };
  });
  assert.deepEqual(Object.keys(doc).filter((name) => name !== 'Fake CPU' && name !== 'Memory').sort(), [
    'Network e1', 'Network e1 2', 'chip', 'chip 2', 'chip 3', 'hidden', 'hwmon20', 'labels', 'long', 'twin a', 'twin b',
  ]);
  assert.deepEqual(doc.labels, { 'CPU Temperature': 1, 'CPU Temperature 2': 2 });
  const stem = 'é'.repeat(40);  // 80 bytes of the label file's text
  assert.deepEqual(Object.keys(doc.long).sort(), [
    `${stem} Temperature`, `${stem} Temperature 2`, `${stem} Temperature Alarm`, `${stem} Temperature Crit Alarm`]);
  assert.ok(!details.includes('\0') && !details.includes('\ufffd') && !details.includes('OUTSIDE'), details);
  assert.ok(details.includes('  twin a (1 readings)\n') && details.includes('Sources not found:'), details);
});

test('slow sensor files hold neither open nor a pass: read off the pass, absent until first read', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  const root = scratchFolder();
  new FakeTree(root, { cpus: 1 });
  // A chip whose second sensor hangs for 20 s on every read, and whose third
  // takes 0.5 s: both far past the library's budget of 50 ms.
  const { pid, unmount } = await mountSlowFiles(path.join(root, 'sys', 'class', 'hwmon', 'hwmon0'), {
    name: { text: 'slowchip\n' },
    temp1_input: { text: '30000\n' },
    temp2_input: { text: '40000\n', delaySeconds: 20 },
    temp3_input: { text: '50000\n', delaySeconds: 0.5 },
  });
  let seen;
  try {
    seen = await inChild(async ({ senscope }, { libraryDir, pid }) => {
      process.chdir(libraryDir);
      const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      const monitor = new senscope();
      let start = Date.now();
      await monitor.init(0);
      const openMs = Date.now() - start;
      const passes = [];
      for (let i = 0; i < 8; i++) {
        start = Date.now();
        const doc = JSON.parse(await monitor.status());
        passes.push({ ms: Date.now() - start, chip: doc.slowchip });
        await sleep(250);
      }
      start = Date.now();
      monitor.deInit();
      const closeMs = Date.now() - start;
      // The reader thread still inside the 20 s read would hold this
      // process's exit: ending the server ends that read.
      process.kill(pid, 'SIGKILL');
      return { openMs, passes, closeMs };
    }, { variant: 'none', env: { SENSCOPE_ROOT: root }, args: { libraryDir: linuxLibraryDir, pid }, timeout: 60000 });
  } finally {
    unmount();
  }
  // Bounds far below the 20 s hang, far above the budget: a loaded machine passes them.
  assert.ok(seen.openMs < 5000, `open took ${seen.openMs} ms`);
  assert.ok(seen.closeMs < 5000, `close took ${seen.closeMs} ms`);
  for (const { ms, chip } of seen.passes) {
    assert.ok(ms < 5000, `a pass took ${ms} ms`);
    assert.equal(chip['Temperature 1'], 30);
    assert.ok(!('Temperature 2' in chip), 'a reading never read yet is absent');
  }
  assert.ok(!('Temperature 3' in seen.passes[0].chip), JSON.stringify(seen.passes[0]));
  assert.equal(seen.passes[7].chip['Temperature 3'], 50, JSON.stringify(seen.passes));
});

// A fake tree whose procfs sources are served by FUSE, each read of a file
// taking `delaySeconds`; `body` runs in a child as for withFakeTree, with
// the server's pid to end it (a reader thread still inside a read would hold
// the child's exit).
async function withSlowProcfs(delaySeconds, body) {
  const root = scratchFolder();
  new FakeTree(root, { cpus: 2, interfaces: ['eth0'], disks: ['sda'], chips: [{ name: 'board', temps: { Board: 40000 } }] });
  const sources = ['stat', 'meminfo', 'cpuinfo', 'diskstats', 'net/dev'];
  const files = Object.fromEntries(sources.map((file) =>
    [file, { text: fs.readFileSync(path.join(root, 'proc', file), 'utf8'), delaySeconds }]));
  fs.rmSync(path.join(root, 'proc'), { recursive: true });
  const { pid, unmount } = await mountSlowFiles(path.join(root, 'proc'), files);
  try {
    return await inChild(async (context, all) => {
      process.chdir(all.libraryDir);
      return (eval(`(${all.body})`))(context, all.pid);
    }, { variant: 'none', env: { SENSCOPE_ROOT: root }, timeout: 60000, args: { libraryDir: linuxLibraryDir, pid, body: body.toString() } });
  } finally {
    unmount();
  }
}

test('procfs sources that never answer hold neither init, passes, a second instance nor deInit', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  // Every read of /proc/stat, meminfo, cpuinfo, diskstats and net/dev takes 20 s.
  const seen = await withSlowProcfs(20, async ({ senscope }, pid) => {
    const timed = async (what) => {
      const start = Date.now();
      const value = await what();
      return { ms: Date.now() - start, value };
    };
    const first = new senscope();
    const second = new senscope();
    const open = await timed(() => first.init(0));
    const passes = [];
    for (let i = 0; i < 3; i++) passes.push(await timed(async () => JSON.parse(await first.status())));
    const secondOpen = await timed(() => second.init(0));
    const secondPass = await timed(async () => JSON.parse(await second.status()));
    const close = await timed(async () => { first.deInit(); second.deInit(); });
    process.kill(pid, 'SIGKILL');
    return { open, passes, secondOpen, secondPass, close };
  });
  // Bounds far below the 20 s hang, far above the budget of 50 ms: a loaded machine passes them.
  for (const step of [seen.open, ...seen.passes, seen.secondOpen, seen.secondPass, seen.close]) {
    assert.ok(step.ms < 5000, JSON.stringify(seen));
  }
  assert.equal(seen.open.value, true);
  assert.equal(seen.secondOpen.value, true);
  // The rest goes on: the chip's reading; no device of a source that never answered.
  for (const doc of [...seen.passes.map((pass) => pass.value), seen.secondPass.value]) {
    assert.deepEqual(doc, { board: { 'Board Temperature': 40 } });
  }
});

test('procfs sources slower than the budget: read off the passes, their devices found once they answer', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  // A whole read takes two reads of 0.2 s: past the budget, within a window.
  const { doc, passMs } = await withSlowProcfs(0.2, async ({ senscope, sleep }, pid) => {
    const monitor = new senscope();
    await monitor.init(0);
    let doc = {};
    const passMs = [];
    for (let tries = 0; tries < 100 && !(doc['Fake CPU'] && doc.Memory && doc['Disk sda'] && doc['Network eth0'] &&
      'Total Load' in doc['Fake CPU'] && 'Used Memory' in doc.Memory); tries++) {
      await sleep(100);
      const start = Date.now();
      doc = JSON.parse(await monitor.status());
      passMs.push(Date.now() - start);
    }
    monitor.deInit();
    process.kill(pid, 'SIGKILL');
    return { doc, passMs };
  });
  // Each pass takes the latest answer instead of waiting 0.4 s for a read.
  assert.ok(passMs.filter((ms) => ms >= 400).length <= 2, JSON.stringify(passMs));
  assert.deepEqual(doc.Memory, { 'Total Memory': 8, 'Used Memory': 4, 'Available Memory': 4, 'Memory Load': 50 });
  assert.deepEqual(doc['Network eth0'], { 'Receive Rate': 0, 'Send Rate': 0, 'Bytes Received': 0, 'Bytes Sent': 0 });
  assert.equal(doc['Fake CPU']['Total Load'], 0);
  assert.equal(doc['Disk sda']['Bytes Read'], 0);
});

// After open, the first pass comes at once; the second case passes
// later, still before any sample is a second old.
for (const { pauseMs, what } of [
  { pauseMs: 0, what: 'the first pass at once: over at least the last 0.25 s since open' },
  { pauseMs: 600, what: 'a pass 0.6 s after open: over the time since open' },
]) {
  test(`disk rates in MB/s, 512-byte sectors per second over the window, exactly; ${what}`, linuxOnly, async () => {
    const seen = await withFakeTree(async ({ senscope, sleep }, { root, FakeTree, pauseMs }) => {
      const { performance } = require('perf_hooks');  // CLOCK_MONOTONIC, the library's clock
      const tree = new FakeTree(root, { cpus: 1, disks: ['sda'] });
      // The counters since boot say nothing of now.
      Object.assign(tree.disks.get('sda'), { read: 9e6, written: 7e6, busyMs: 5e6 });
      tree.flush();
      const monitor = new senscope();
      const beforeOpen = performance.now();
      await monitor.init(0);
      const opened = performance.now();
      Object.assign(tree.disks.get('sda'), { read: 9e6 + 4000, written: 7e6 + 2000, busyMs: 5e6 + 20 });
      tree.flush();
      await sleep(pauseMs);
      const beforePass = performance.now();
      const doc = JSON.parse(await monitor.status());
      const afterPass = performance.now();
      monitor.deInit();
      // The window runs from the sample taken at open to the pass's own.
      return { disk: doc['Disk sda'], shortest: (beforePass - opened) / 1000, longest: (afterPass - beforeOpen) / 1000 };
    }, { pauseMs });
    const { disk, shortest, longest } = seen;
    // 20 ms busy over a window of s seconds is a Busy of 2 / s percent: Busy
    // gives the window's length, which lies within what this process
    // measured, and is never shorter than a quarter second.
    const seconds = 2 / disk.Busy;
    assert.ok(seconds >= Math.max(shortest, 0.25) && seconds <= longest, JSON.stringify({ seconds, ...seen }));
    const near = (a, b) => Math.abs(a - b) <= 1e-12 * Math.abs(b);
    // 4000 and 2000 sectors of 512 bytes, in 10^6 bytes per second.
    assert.ok(near(disk['Read Rate'], 4000 * 512 / 1e6 / seconds), JSON.stringify({ seconds, ...seen }));
    assert.ok(near(disk['Write Rate'], 2000 * 512 / 1e6 / seconds), JSON.stringify({ seconds, ...seen }));
  });
}

// A caller polling every 2.4 s, alone and beside one polling every 100 ms:
// the disk's counters move in single bursts, one of sectors written right
// after the slow caller's pass and one of sectors read half a second before
// its next, each with 50 ms busy. Each of its passes measures the most recent
// second, give or take the rescan thread's quarter second, whoever else
// polls: the written burst is outside the window, the read one inside, and
// Busy tells the window's length.
test('a caller polling every 2.4 s, alone and beside one polling every 100 ms: rates over the most recent second', linuxOnly, async () => {
  for (const neighbour of [false, true]) {
    const passes = await withFakeTree(async ({ senscope, sleep }, { root, FakeTree, neighbour }) => {
      const tree = new FakeTree(root, { cpus: 1, disks: ['sda'] });
      const disk = tree.disks.get('sda');
      const burst = (counter) => {
        disk[counter] += 5000;
        disk.busyMs += 50;
        tree.flush();
      };
      const slow = new senscope();
      const fast = new senscope();
      await slow.init(0);
      await fast.init(0);
      let done = false;
      const fastLoop = neighbour && (async () => { while (!done) { await fast.status(); await sleep(100); } })();
      const pass = async () => JSON.parse(await slow.status())['Disk sda'];
      await pass();
      const seen = [];
      for (let round = 0; round < 2; round++) {
        burst('written');        // right after the pass before
        await sleep(1900);
        burst('read');           // half a second before this pass
        await sleep(500);
        seen.push(await pass());
      }
      done = true;
      await fastLoop;
      return seen;
    }, { neighbour });
    const context = JSON.stringify({ neighbour, passes });
    for (const disk of passes) {
      // Only the read burst, 5000 sectors and 50 ms busy, in the window of w
      // seconds: Busy is 5 / w percent, Read Rate 5000 * 512 / 1e6 / w MB/s.
      assert.equal(disk['Write Rate'], 0, `the burst 2.4 s ago is outside the window: ${context}`);
      const seconds = 5 / disk.Busy;
      assert.ok(seconds >= 1 && seconds <= 1.6, `a window of ${seconds} s: ${context}`);
      assert.ok(Math.abs(disk['Read Rate'] - 5000 * 512 / 1e6 / seconds) <= 1e-9, context);
    }
  }
});

test('counters that step back (a reset, a re-plugged disk): the window starts again, the totals go on and never step back', linuxOnly, async () => {
  const docs = await withFakeTree(async ({ senscope }, { root, FakeTree }) => {
    const tree = new FakeTree(root, { cpus: 1, interfaces: ['eth0'], disks: ['sda'] });
    const monitor = new senscope();
    await monitor.init(0);
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const docs = [];
    const step = async (change) => {
      change();
      tree.flush();
      await sleep(100);
      docs.push(JSON.parse(await monitor.status()));
    };
    const until = async (done) => {
      for (let tries = 0; tries < 100; tries++) {
        const doc = JSON.parse(await monitor.status());
        if (done(doc)) return doc;
        await sleep(100);
      }
      throw new Error('the library did not see the change within 10 s');
    };
    await step(() => {
      tree.interfaces.get('eth0').received = 8e9;
      Object.assign(tree.disks.get('sda'), { read: 4e6, busyMs: 90 });
    });
    await step(() => {
      tree.interfaces.get('eth0').received = 1000;  // the driver reset its counters
      Object.assign(tree.disks.get('sda'), { read: 0, busyMs: 0 });  // another disk in the same slot
    });
    await step(() => {});
    await step(() => {
      tree.interfaces.get('eth0').received = 1500;
      tree.disks.get('sda').read = 10;
    });
    // The interface leaves and comes back: its total starts again from the kernel's counter.
    tree.removeInterface('eth0');
    tree.flush();
    await until((doc) => !('Network eth0' in doc));
    tree.addInterface('eth0');
    tree.interfaces.get('eth0').received = 300;
    tree.flush();
    docs.push(await until((doc) => 'Network eth0' in doc));
    return docs;
  });
  const [moved, reset, after, grown, back] = docs;
  const readBytes = 4e6 * 512;
  assert.ok(moved['Network eth0']['Receive Rate'] > 0 && moved['Disk sda']['Read Rate'] > 0, JSON.stringify(moved));
  assert.equal(moved['Network eth0']['Bytes Received'], 8e9);
  assert.equal(moved['Disk sda']['Bytes Read'], readBytes);
  for (const doc of [reset, after]) {
    assert.deepEqual(doc['Network eth0'], { 'Receive Rate': 0, 'Send Rate': 0, 'Bytes Received': 8e9, 'Bytes Sent': 0 });
    assert.deepEqual(doc['Disk sda'], { 'Read Rate': 0, 'Write Rate': 0, Busy: 0, 'Bytes Read': readBytes, 'Bytes Written': 0 });
  }
  // After the reset, the totals grow by the counters' changes from there.
  assert.equal(grown['Network eth0']['Bytes Received'], 8e9 + 500);
  assert.equal(grown['Disk sda']['Bytes Read'], readBytes + 10 * 512);
  assert.ok(grown['Network eth0']['Receive Rate'] > 0, JSON.stringify(grown));
  assert.deepEqual(back['Network eth0'], { 'Receive Rate': 0, 'Send Rate': 0, 'Bytes Received': 300, 'Bytes Sent': 0 });
});

test('a chip past 512 readings in parts, charge batteries, Full against Not charging, zones numbered, no zram, fan labels, no -0', linuxOnly, async () => {
  const { doc, text } = await withFakeTree(async ({ senscope }, { root, FakeTree }) => {
    const tree = new FakeTree(root, { cpus: 1, disks: ['sda', 'zram0'] });
    const temps = Object.fromEntries(Array.from({ length: 600 }, (_, i) => [`T${i}`, i * 1000]));
    tree.addChip('hwmon0', { name: 'wide', temps });
    tree.write('sys/class/hwmon/hwmon1/name', 'fans');
    tree.write('sys/class/hwmon/hwmon1/fan1_label', 'cpu_fan');
    tree.write('sys/class/hwmon/hwmon1/fan1_input', '1200');
    tree.write('sys/class/hwmon/hwmon1/fan2_label', 'Rear FAN');
    tree.write('sys/class/hwmon/hwmon1/fan2_input', '800');
    tree.write('sys/class/hwmon/hwmon1/temp1_input', '-0');
    const supply = (name, files) => Object.entries(files).forEach(([file, value]) => tree.write(`sys/class/power_supply/${name}/${file}`, `${value}\n`));
    supply('BAT1', { type: 'Battery', status: 'Not charging', charge_now: 2500000, charge_full: 5000000, current_now: 1500000 });
    supply('BAT2', { type: 'Battery', status: 'Full', energy_now: 40000000, energy_full: 40000000 });
    for (const zone of [0, 1]) {
      tree.write(`sys/class/thermal/thermal_zone${zone}/type`, 'acpitz');
      tree.write(`sys/class/thermal/thermal_zone${zone}/temp`, String(40000 + zone * 1000));
    }
    const monitor = new senscope();
    await monitor.init(0);
    const text = await monitor.status();
    return { doc: JSON.parse(text), text };
  });
  // 600 readings: 512 on the chip, the rest on its second part.
  assert.equal(Object.keys(doc.wide).length, 512);
  assert.equal(Object.keys(doc['wide Part 2']).length, 88);
  assert.equal(doc['wide Part 2']['T599 Temperature'], 599);
  assert.deepEqual(doc.fans, { 'cpu Fan': 1200, 'Rear Fan': 800, 'Temperature 1': 0 });
  assert.ok(!/:-0(\.0*)?[,}]/.test(text), text);
  assert.deepEqual(doc['Battery BAT1'], {
    Charging: 'No', 'Fully Charged': 'No', 'Remaining Charge': 2.5, 'Full Charge': 5, Current: 1.5,
  });
  assert.deepEqual(doc['Battery BAT2'], { Charging: 'No', 'Fully Charged': 'Yes', 'Remaining Energy': 40, 'Full Charge Energy': 40 });
  assert.deepEqual(doc['Thermal Zones'], { 'acpitz 0 Temperature': 40, 'acpitz 1 Temperature': 41 });
  assert.ok(doc['Disk sda'] && !('Disk zram0' in doc), Object.keys(doc).join(', '));
});
