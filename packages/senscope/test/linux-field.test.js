'use strict';
// The Linux library on fake trees of machines this one is not (a laptop, a
// two-socket server, a Raspberry Pi, a container): every chip, channel,
// flag and limit, whole batteries, the names users know, load average,
// uptime, filesystems, container limits and RAPL, checked exactly.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { inChild } = require('./support/child');
const { fuseUnavailable, mountSlowFiles } = require('./support/slow_fuse');
const { linuxLibraryDir, linuxOnly, scratchFolder } = require('./support/linux');
const field = require('./support/field_trees');

// In a child whose current directory holds the library: init, then one
// status pass per step, after writing the step's files ({ relative: text })
// under the root; with `reopen`, a deInit and init again and one more pass.
function runLibrary(root, steps = [{}], { reopen = false, pids = [] } = {}) {
  return inChild(async ({ senscope }, { libraryDir, root, steps, reopen, pids }) => {
    const fs = require('fs');
    const path = require('path');
    process.chdir(libraryDir);
    const monitor = new senscope();
    let start = Date.now();
    const inited = await monitor.init(0);
    const openMs = Date.now() - start;
    const details = await monitor.details();
    const documents = [];
    const passMs = [];
    for (const files of steps) {
      for (const [relative, text] of Object.entries(files)) fs.writeFileSync(path.join(root, relative), text);
      start = Date.now();
      documents.push(JSON.parse(await monitor.status()));
      passMs.push(Date.now() - start);
    }
    if (reopen) {
      monitor.deInit();
      await monitor.init(0);
      documents.push(JSON.parse(await monitor.status()));
    }
    monitor.deInit();
    // Reader threads inside reads that hang would hold this process's exit.
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    return { inited, openMs, passMs, details, documents };
  }, { variant: 'none', env: { SENSCOPE_ROOT: root }, timeout: 60000,
    args: { libraryDir: linuxLibraryDir, root, steps, reopen, pids } });
}

// The devices of a document that the test checks, the others aside.
const pick = (doc, names) => Object.fromEntries(names.map((name) => [name, doc[name]]));
const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;

test('the laptop: chips with their limits, three batteries in one set of units, load average, uptime and RAPL', linuxOnly, async () => {
  const root = scratchFolder();
  field.laptop(root);
  const { inited, documents: [doc], details } = await runLibrary(root);
  assert.equal(inited, true);
  const expected = {
    System: { '1 Minute Load Average': 0.52, '5 Minute Load Average': 0.58, '15 Minute Load Average': 1.25, Uptime: 2 },
    coretemp: {
      'Package id 0 Temperature': 52, 'Package id 0 Temperature Max': 100, 'Package id 0 Temperature Crit': 100,
      'Package id 0 Temperature Crit Alarm': 'No', 'Core 0 Temperature': 50, 'Core 0 Temperature Max': 100,
      'Core 0 Temperature Crit': 100, 'Core 0 Temperature Crit Alarm': 'No',
    },
    'nvme Example SSD 1TB': {
      'Composite Temperature': 35.85, 'Composite Temperature Min': -273.15, 'Composite Temperature Max': 84.85,
      'Composite Temperature Crit': 84.85, 'Composite Temperature Alarm': 'No',
    },
    amdgpu: {
      'vddgfx Voltage': 0.731, 'edge Temperature': 41, 'edge Temperature Crit': 100,
      'edge Temperature Crit Hyst': -273.15, 'Power 1': 15, 'Power 1 Cap': 25,
    },
    'Thermal Zones': { 'acpitz 0 Temperature': 47 },
    'Power Supply AC': { Online: 'Yes' },
    // Discharging: a time to empty, none to full.
    'Battery BAT0': {
      Charging: 'No', 'Fully Charged': 'No', Voltage: 11.8, Power: 10, 'Charge Level': 67, 'Remaining Energy': 30,
      'Full Charge Energy': 45, 'Design Energy': 50, 'Time to Empty': 3, Health: 90, 'Cycle Count': 123,
    },
    // Counts charge: power from voltage and current, energies at the design voltage.
    'Battery BAT1': {
      Charging: 'Yes', 'Fully Charged': 'No', Voltage: 12, Current: 1, 'Charge Level': 50, 'Remaining Charge': 2,
      'Full Charge': 4, Power: 12, 'Remaining Energy': 2 * 11.1, 'Full Charge Energy': 4 * 11.1,
      'Design Energy': 5 * 11.1, 'Design Charge': 5, 'Time to Full': 2, Health: 80,
    },
    'Battery MX Master 3': {
      Charging: 'No', 'Fully Charged': 'No', 'Charge Level Low Alarm': 'No', 'Charge Level Critical Alarm': 'No',
    },
  };
  assert.deepEqual(pick(doc, Object.keys(expected)), expected);
  // RAPL: energies as the counters say, in Wh; no time passed between open
  // and the pass's counters, so no power but 0.
  assert.deepEqual(doc.RAPL, {
    'Package 0 Power': 0, 'Package 0 Energy': 1000000 / 3.6e9, 'Package 0 Core Power': 0,
    'Package 0 Core Energy': 400000 / 3.6e9, 'Package 0 Uncore Power': 0, 'Package 0 Uncore Energy': 100000 / 3.6e9,
    'Psys Power': 0, 'Psys Energy': 2000000 / 3.6e9,
  });
  // Filesystems: ext4, nfs and the data disk; pseudo, memory, snap and the
  // bind twin of / left out. The tree has no folder for the share: no value.
  assert.deepEqual(Object.keys(doc).filter((name) => name.startsWith('Filesystem ')),
    ['Filesystem /', 'Filesystem /data', 'Filesystem /mnt/my share']);
  assert.equal(doc['Filesystem /mnt/my share'], null);
  // No cgroup on the path limits anything: no container device.
  assert.equal(doc.Container, undefined);
  assert.match(details, /\/sys\/fs\/cgroup\/user\.slice\/user-1000\.slice\/session-2\.scope \(a CPU quota or memory limit/);
  assert.match(details, /\/sys\/class\/powercap: RAPL power of 4 zones/);
});

test('filesystems: space checked exactly on a tmpfs of a fixed size, and the root as statfs gives it', linuxOnly, async (t) => {
  if (!asRoot) return t.skip('mounting a tmpfs needs root');
  const root = scratchFolder();
  field.laptop(root);
  const data = path.join(root, 'data');
  fs.mkdirSync(data);
  if (spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=64m', 'tmpfs', data]).status !== 0) return t.skip('mount failed');
  try {
    fs.writeFileSync(path.join(data, 'one-mebibyte'), Buffer.alloc(1 << 20, 1));
    const { documents: [doc] } = await runLibrary(root);
    const pages = (64 << 20) / 4096;
    assert.deepEqual(doc['Filesystem /data'], {
      'Total Space': (pages * 4096) / 1e9, 'Used Space': (256 * 4096) / 1e9, 'Free Space': ((pages - 256) * 4096) / 1e9,
      'Space Load': (100 * 256 * 4096) / (pages * 4096),
    });
    // The tree's own file system stands for "/": its size does not move.
    const own = fs.statfsSync(root);
    assert.equal(doc['Filesystem /']['Total Space'], (own.blocks * own.bsize) / 1e9);
    const { 'Used Space': used, 'Free Space': free, 'Space Load': load } = doc['Filesystem /'];
    assert.ok(Math.abs(load - (100 * used) / (used + free)) < 1e-9, JSON.stringify(doc['Filesystem /']));
  } finally {
    spawnSync('umount', ['-l', data]);
  }
});

test('the server: twin chips by PCI address, a power meter, shared labels with their own flags and limits, dm names, empty drives left out, RAPL across its wrap and a reopen', linuxOnly, async () => {
  const root = scratchFolder();
  field.server(root);
  // The package counter wraps at 10^9 µJ between the passes.
  const wrapped = { 'sys/class/powercap/intel-rapl:0/energy_uj': '500000\n' };
  const { documents: [first, second, reopened] } = await runLibrary(root, [{}, wrapped], { reopen: true });
  const expected = {
    'k10temp 0000:00:18.3': { 'Tctl Temperature': 45.125 },
    'k10temp 0000:00:19.3': { 'Tctl Temperature': 47.25 },
    power_meter: { 'Power 1': 412 },
    nct6779: {
      'FANA Fan': 5400, 'FANA Fan Min': 600, 'FANA Fan Alarm': 'No',
      'FANA Fan 2': 5300, 'FANA Fan 2 Min': 600, 'FANA Fan 2 Alarm': 'Yes',
      'Vcore Voltage': 1.8, 'Vcore Voltage Min': 1.5, 'Vcore Voltage Max': 2, 'Vcore Voltage Alarm': 'No',
      'SYSTIN Temperature': 41, 'SYSTIN Temperature Max': 80, 'SYSTIN Temperature Max Hyst': 75,
      'SYSTIN Temperature Crit': 95, 'SYSTIN Temperature Emergency': 105, 'SYSTIN Temperature Max Alarm': 'No',
      'SYSTIN Temperature Crit Alarm': 'No',
    },
  };
  assert.deepEqual(pick(first, Object.keys(expected)), expected);
  assert.deepEqual(Object.keys(first).filter((name) => name.startsWith('Disk ')),
    ['Disk md0', 'Disk sda', 'Disk vg0-root', 'Disk vg0-swap']);
  const energy = (doc) => [doc.RAPL['Package 0 Energy'], doc.RAPL['Package 0 DRAM Energy'], doc.RAPL['Package 1 Energy']];
  assert.deepEqual(energy(first), [999000000 / 3.6e9, 500000 / 3.6e9, 2000000 / 3.6e9]);
  // Across the wrap the total goes on: 10^6 µJ to the wrap and 500,000 past it.
  assert.deepEqual(energy(second), [1000500000 / 3.6e9, 500000 / 3.6e9, 2000000 / 3.6e9]);
  assert.ok(second.RAPL['Package 0 Power'] > 0, JSON.stringify(second.RAPL));
  assert.equal(second.RAPL['Package 1 Power'], 0);
  // A reopen keeps the total where it was, not back at the counter.
  assert.deepEqual(energy(reopened), energy(second));
});

test('two Intel sockets: coretemp chips by socket', linuxOnly, async () => {
  const root = scratchFolder();
  field.twoIntelSockets(root);
  const { documents: [doc] } = await runLibrary(root);
  assert.deepEqual(pick(doc, ['coretemp Socket 0', 'coretemp Socket 1']), {
    'coretemp Socket 0': { 'Package id 0 Temperature': 51 }, 'coretemp Socket 1': { 'Package id 1 Temperature': 53 },
  });
});

test('the Raspberry Pi: the CPU named by the board or by its core, and a chip of one under-voltage alarm', linuxOnly, async () => {
  for (const [boardModel, name] of [[true, 'Raspberry Pi 4 Model B Rev 1.1'], [false, 'ARM Cortex-A72']]) {
    const root = scratchFolder();
    field.raspberryPi(root, { boardModel });
    const { documents: [doc], details } = await runLibrary(root);
    assert.deepEqual(Object.keys(doc[name]), ['Busy Time', 'Core 0 Busy Time', 'Core 0 Load', 'Core 0 Total Time',
      'Core 1 Busy Time', 'Core 1 Load', 'Core 1 Total Time', 'Total Load', 'Total Time'], JSON.stringify(Object.keys(doc)));
    assert.match(details, new RegExp(`CPU: ${name}, 2 logical processors`));
    assert.deepEqual(pick(doc, ['cpu_thermal', 'rpi_volt']), {
      cpu_thermal: { 'Temperature 1': 48.686 }, rpi_volt: { 'Voltage 0 Lcrit Alarm': 'Yes' },
    });
  }
});

test('the container: the tightest CPU quota and memory limit on its cgroup path, the host\'s memory as it is; v1 said in the details', linuxOnly, async () => {
  const root = scratchFolder();
  field.container(root);
  const { documents: [doc] } = await runLibrary(root);
  // The own cgroup allows 1.5 cores and 512 MiB; its parent 256 MiB, of
  // which it uses 192 MiB.
  assert.deepEqual(doc.Container, {
    'CPU Quota': 1.5, 'Memory Limit': 0.25, 'Used Memory': 0.1875, 'Available Memory': 0.0625, 'Memory Load': 75,
  });
  assert.deepEqual(doc.Memory, { 'Total Memory': 8, 'Used Memory': 4, 'Available Memory': 4, 'Memory Load': 50 });
  // The overlay root and the first of the two bind mounts of one device.
  assert.deepEqual(Object.keys(doc).filter((name) => name.startsWith('Filesystem ')), ['Filesystem /', 'Filesystem /etc/hostname']);

  const v1 = scratchFolder();
  field.container(v1, { v1: true });
  const { documents: [onV1], details } = await runLibrary(v1);
  assert.equal(onV1.Container, undefined);
  assert.match(details, /\/proc\/self\/cgroup \(a cgroup v2 path \(cgroup v1 hierarchies are not read\)\)/);
});

test('a mount whose statfs hangs holds neither open nor a pass; RAPL that refuses to be read is said in the details', linuxOnly, async (t) => {
  const unavailable = fuseUnavailable();
  if (unavailable) return t.skip(unavailable);
  const root = scratchFolder();
  field.laptop(root);
  fs.rmSync(path.join(root, 'sys/class/powercap/intel-rapl:0'), { recursive: true });
  const servers = [];
  try {
    servers.push(await mountSlowFiles(path.join(root, 'mnt', 'my share'), { file: { text: 'x' } }, { statfsDelaySeconds: 20 }));
    servers.push(await mountSlowFiles(path.join(root, 'sys/class/powercap/intel-rapl:0'), {
      name: { text: 'package-0\n' }, energy_uj: { text: '1000\n', error: 'EACCES' }, max_energy_range_uj: { text: '1000000\n' },
    }));
    const { inited, openMs, passMs, documents, details } = await runLibrary(root, [{}, {}],
      { pids: servers.map((server) => server.pid) });
    assert.equal(inited, true);
    // Bounds far below the 20 s hang, far above the 50 ms budget.
    assert.ok(openMs < 5000, `open took ${openMs} ms`);
    for (const ms of passMs) assert.ok(ms < 5000, `a pass took ${ms} ms`);
    for (const doc of documents) {
      assert.equal(doc['Filesystem /mnt/my share'], null);
      assert.deepEqual(Object.keys(doc['Filesystem /']), ['Free Space', 'Space Load', 'Total Space', 'Used Space']);
      // The package is refused; its subzones and psys are not.
      assert.deepEqual(Object.keys(doc.RAPL).filter((label) => label.endsWith('Energy')),
        ['Package 0 Core Energy', 'Package 0 Uncore Energy', 'Psys Energy']);
    }
    assert.match(details, /RAPL energy of 1 zones: energy_uj cannot be read \(most kernels let only root read it\)/);
  } finally {
    for (const server of servers) server.unmount();
  }
});

test('garbage in every file of the field trees: no crash, and nothing made up', linuxOnly, async () => {
  const garbage = Buffer.from('\xff\x00max -1 0x 99999999999999999999999 nan\n0::/../..\n- - -\n', 'latin1');
  for (const build of [field.laptop, field.server, field.container]) {
    const root = scratchFolder();
    build(root);
    const walk = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(full);
        else if (entry.isFile()) fs.writeFileSync(full, garbage);
      }
    };
    walk(root);
    const { inited, documents: [doc] } = await runLibrary(root);
    assert.equal(inited, true);
    for (const name of ['System', 'RAPL', 'Container']) assert.ok(!doc[name], `${name}: ${JSON.stringify(doc[name])}`);
    assert.deepEqual(Object.keys(doc).filter((name) => name.startsWith('Filesystem')), []);
    // No number parses anywhere but the counters of /proc/stat's first
    // lines, which the garbage does not replace as it is read at open.
    for (const [device, readings] of Object.entries(doc)) {
      for (const [label, value] of Object.entries(readings || {})) {
        assert.ok(value === 'No' || /Load$/.test(label), `${device} / ${label}: ${value}`);
      }
    }
  }
});

// `sensors -j` of lm-sensors on a tree's hwmon chips, in a private mount
// namespace whose /sys/class holds them: [{ chip, values: [[subfeature,
// value]] }] in its order (its JSON repeats keys for twin chips and labels,
// so it is read line by line).
function sensorsOn(root, sensors) {
  const script = 'mount -t tmpfs none /sys/class && mkdir /sys/class/hwmon && ' +
    `cp -rL "${root}/sys/class/hwmon/." /sys/class/hwmon/ 2>/dev/null; ${sensors} -j`;
  const run = spawnSync('unshare', ['-m', '--propagation', 'private', 'sh', '-c', script],
    { encoding: 'utf8', env: require('./support/debian-tools').toolEnv() });
  if (run.status !== 0) throw new Error(`sensors: ${run.stderr}`);
  const chips = [];
  for (const line of run.stdout.split('\n')) {
    const chip = /^ {3}"([^"]+)":\{$/.exec(line);
    const value = /^\s+"(\w+)": (-?[\d.]+),?$/.exec(line);
    if (chip) chips.push({ chip: chip[1], values: [] });
    else if (value) chips[chips.length - 1].values.push([value[1], Number(value[2])]);
  }
  return chips;
}

test('every hwmon value, flag and limit that sensors -j lists, the library lists with the same value', linuxOnly, async (t) => {
  const { debianTool } = require('./support/debian-tools');
  const tool = debianTool('/usr/bin/sensors', 'lm-sensors');
  if (tool.skip) return t.skip(tool.skip);
  if (!asRoot) return t.skip('a private mount namespace needs root');
  // The subfeatures of the kinds the library reads (an average's interval is not one).
  const read = /^(in|temp|fan|curr|power)\d+_(input|average|fault|\w*alarm|lcrit|min|max|crit|emergency|cap|\w+_hyst)$/;
  const round = (value) => Math.round(value * 1000) / 1000;
  for (const build of [field.laptop, field.server, field.raspberryPi]) {
    const root = scratchFolder();
    build(root);
    const { documents: [doc] } = await runLibrary(root);
    const byDriver = new Map();
    for (const { chip, values } of sensorsOn(root, tool.file)) {
      const driver = chip.split('-')[0];
      const taken = values.filter(([name]) => read.test(name)).map(([, value]) => round(value));
      byDriver.set(driver, [...(byDriver.get(driver) || []), ...taken]);
    }
    assert.ok(byDriver.size >= 2, JSON.stringify([...byDriver]));
    for (const [driver, values] of byDriver) {
      const ours = Object.entries(doc).filter(([name]) => name === driver || name.startsWith(`${driver} `))
        .flatMap(([, readings]) => Object.values(readings || {}))
        .map((value) => (value === 'Yes' ? 1 : value === 'No' ? 0 : round(value)));
      const sorted = (list) => [...list].sort((a, b) => a - b);
      assert.deepEqual(sorted(ours), sorted(values), driver);
    }
  }
});
