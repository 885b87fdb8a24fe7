'use strict';
// GPUs through the Linux library: NVIDIA's through the management library
// (here its scripted stand-in, named by SENSCOPE_NVML_LIBRARY), AMD's and
// Intel's from fake DRM cards in sysfs.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { inChild } = require('./support/child');
const { FakeTree } = require('./support/fake_tree');
const { linuxLibraryDir, linuxOnly, scratchFolder } = require('./support/linux');
const gpus = require('./support/gpu_trees');
const { unitOf, quantityOf, LABEL_PATTERNS } = require('senscope/units');
const served = require('../cli/serve/page/quantities');

const standin = path.join(linuxLibraryDir, '..', 'nvml-standin', 'nvml-standin.so');
const GiB = 1024 ** 3;

// Opens the library in a child with the NVML stand-in and `script`, polls
// until `ready(doc)` holds (the management library starts on a thread of its
// own, so its GPUs come with a rescan), then runs `after` if given.
async function watch({ root, script, library = standin, ready, after = null, extraEnv = {} }) {
  const scriptFile = path.join(root, 'nvml-script.json');
  const callLog = path.join(root, 'nvml-calls.log');
  fs.writeFileSync(scriptFile, JSON.stringify(script ?? {}));
  return inChild(async ({ senscope }, { libraryDir, ready, after }) => {
    process.chdir(libraryDir);
    const isReady = eval(`(${ready})`);
    const next = after ? eval(`(${after})`) : null;
    const poll = async (done, what) => {
      for (let tries = 0; tries < 100; tries++) {
        const doc = JSON.parse(await monitor.status());
        if (done(doc)) return doc;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error(`not seen within 10 s: ${what}: ${await monitor.status()}`);
    };
    let monitor = new senscope();
    if (!(await monitor.init(0))) throw new Error('init failed');
    const first = await poll(isReady, 'ready');
    const details = await monitor.details();
    const later = next ? await next({ monitor, poll, senscope, reopen: async () => {
      monitor.deInit();
      monitor = new senscope();
      if (!(await monitor.init(0))) throw new Error('reinit failed');
    } }) : null;
    monitor.deInit();
    return { first, details, later };
  }, {
    variant: 'none', timeout: 60000,
    env: { SENSCOPE_ROOT: root, SENSCOPE_NVML_LIBRARY: library, SENSCOPE_NVML_SCRIPT: scriptFile,
      SENSCOPE_NVML_CALL_LOG: callLog, ...extraEnv },
    args: { libraryDir: linuxLibraryDir, ready: ready.toString(), after: after && after.toString() },
  }).then((seen) => ({ ...seen, calls: fs.existsSync(callLog) ? fs.readFileSync(callLog, 'utf8').split('\n').filter(Boolean) : [] }));
}

// Every GPU reading's label tells its unit the same way to the command's
// patterns, to unitOf and to serve's families; none starts with "GPU Fa",
// which the status pass passes over.
function assertLabelsKnown(doc, units) {
  for (const [name, readings] of Object.entries(doc)) {
    if (!(name in units)) continue;
    for (const [label, value] of Object.entries(readings)) {
      assert.ok(!label.startsWith('GPU Fa'), `${name}: ${label}`);
      const found = LABEL_PATTERNS.find(({ pattern }) => pattern.test(label));
      assert.ok(found, `no pattern for "${label}"`);
      assert.equal(found.unit, unitOf(label, value), label);
      assert.equal(found.quantity, quantityOf(label, value), label);
      assert.equal(served.quantityOf(label, value).unit, found.unit, label);
      assert.equal(found.unit, units[name][label] ?? found.unit, `${name}: ${label}`);
    }
  }
}

function bareTree() {
  const root = scratchFolder();
  new FakeTree(root, { cpus: 1 });
  return root;
}

const RTX = {
  name: 'NVIDIA GeForce RTX 4090', uuid: 'GPU-aaaa', temperature: 61, power: 123456,
  clocks: { graphics: 2520, memory: 10501 }, utilization: { gpu: 40, memory: 12 },
  memory: { total: 24 * GiB, used: 1.5 * GiB }, fans: [40, 105],
};

test('NVIDIA GPUs: every reading in its unit, unsupported ones left out, unreachable and hostile answers handled, one initialisation for the process across reopens', linuxOnly, async () => {
  const root = bareTree();
  const script = {
    driver: '550.54.14',
    gpus: [
      RTX,
      // A passive server card: no fans, no power management; absurd clocks are wrong answers.
      { name: 'NVIDIA Tesla T4', uuid: 'GPU-bbbb', temperature: 50, unsupported: ['fans', 'power'], fans: [1], power: 1,
        clocks: { graphics: 4000000000, memory: 5000 }, utilization: { gpu: 250, memory: 3 } },
      { name: 'NVIDIA Hidden', noPermission: true, temperature: 1 },
      // A name that fills the whole buffer with no zero byte, and a count of fans no card has.
      { nameFill: true, uuid: 'GPU-cccc', fans: [30], fanCount: 1000000 },
    ],
  };
  const seen = await watch({
    root, script,
    ready: (doc) => Object.keys(doc).some((name) => name.startsWith('NVIDIA')),
    after: async ({ reopen, poll }) => {
      await reopen();
      return poll((doc) => 'NVIDIA GeForce RTX 4090' in doc, 'the GPUs after a reopen');
    },
  });
  assert.deepEqual(seen.first['NVIDIA GeForce RTX 4090'], {
    'GPU Temperature': 61, 'Fan 1 Level': 40, 'Fan 2 Level': 105, 'GPU Power': 123.456,
    'Graphics Clock': 2520, 'Memory Clock': 10501, 'GPU Load': 40, 'Memory Controller Load': 12,
    'Used Memory': 1.5, 'Total Memory': 24,
  });
  assert.deepEqual(seen.first['NVIDIA Tesla T4'], { 'GPU Temperature': 50, 'Memory Clock': 5000, 'Memory Controller Load': 3 });
  const filled = Object.keys(seen.first).find((name) => name.startsWith('NNNN'));
  assert.ok(filled, Object.keys(seen.first).join(', '));
  assert.equal(filled, 'N'.repeat(95));
  // Eight fans at most, each asked for; the stand-in answers only the first.
  assert.deepEqual(seen.first[filled], { 'Fan 1 Level': 30 });
  assert.ok(!Object.keys(seen.first).includes('NVIDIA Hidden'));
  assert.match(seen.details, /NVIDIA management library: 3 NVIDIA GPUs, driver 550\.54\.14/);
  assert.match(seen.details, /1 NVIDIA GPUs could not be opened/);
  assert.deepEqual(seen.later['NVIDIA GeForce RTX 4090'], seen.first['NVIDIA GeForce RTX 4090']);
  // Initialised once, by then and after the reopen, and never shut down.
  assert.deepEqual(seen.calls, ['nvmlInit_v2']);
  assertLabelsKnown(seen.first, { 'NVIDIA GeForce RTX 4090': {
    'GPU Temperature': '°C', 'Fan 1 Level': '%', 'Fan 2 Level': '%', 'GPU Power': 'W', 'Graphics Clock': 'MHz',
    'Memory Clock': 'MHz', 'GPU Load': '%', 'Memory Controller Load': '%', 'Used Memory': 'GiB', 'Total Memory': 'GiB' } });
});

test('no NVIDIA GPUs where the management library is missing, incomplete or cannot start, and the details say why', linuxOnly, async () => {
  const cases = [
    { what: 'missing', library: '/nonexistent/libnvidia-ml.so.1', why: /no NVIDIA GPUs: no NVIDIA management library \(.*nonexistent/ },
    { what: 'driver not loaded', script: { init: 9, gpus: [RTX] }, why: /no NVIDIA GPUs: the NVIDIA driver is not loaded/ },
    { what: 'no permission', script: { init: 4, gpus: [RTX] }, why: /no NVIDIA GPUs: no permission to use the NVIDIA driver/ },
    { what: 'not a management library', library: path.join(linuxLibraryDir, 'lib', 'Telvano64.so'),
      why: /no NVIDIA GPUs: the NVIDIA management library lacks its basic functions/ },
  ];
  for (const { what, library, script, why } of cases) {
    const seen = await watch({ root: bareTree(), library, script, ready: () => true, after: async ({ poll, monitor }) => {
      // Past the start: the details of a scan after it ended.
      for (let tries = 0; tries < 100; tries++) {
        const details = await monitor.details();
        if (!details.includes('starting')) return details;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return monitor.details();
    } });
    assert.match(seen.later, why, what);
    assert.ok(!Object.keys(seen.first).some((name) => name.startsWith('NVIDIA')), what);
  }
});

test('an NVIDIA GPU that falls off the bus leaves the list, the others stay', linuxOnly, async () => {
  const root = bareTree();
  const lostFlag = path.join(root, 'gpu-lost');
  const seen = await watch({
    root,
    script: { gpus: [RTX, { ...RTX, name: 'NVIDIA RTX A2000', uuid: 'GPU-dddd', lostWhen: lostFlag }] },
    ready: (doc) => 'NVIDIA RTX A2000' in doc && 'NVIDIA GeForce RTX 4090' in doc,
    after: async ({ poll }) => {
      require('fs').writeFileSync(process.env.SENSCOPE_NVML_SCRIPT.replace('nvml-script.json', 'gpu-lost'), '');
      return poll((doc) => !('NVIDIA RTX A2000' in doc), 'the lost GPU leave');
    },
  });
  assert.equal(seen.first['NVIDIA RTX A2000']['GPU Temperature'], 61);
  assert.deepEqual(seen.later['NVIDIA GeForce RTX 4090'], seen.first['NVIDIA GeForce RTX 4090']);
});

// The five machines in one tree, with pci.ids.
function gpuTree({ pciIds = true } = {}) {
  const root = bareTree();
  gpus.amdCard(root);
  gpus.amdCard(root, { slot: '0000:05:00.0', card: 4, hwmonNumber: 6 });
  gpus.intelIgpu(root);
  gpus.intelDiscrete(root);
  gpus.standardVga(root);
  // A chip of the machine's own, which stays a device of its own.
  fs.mkdirSync(path.join(root, 'sys', 'class', 'hwmon', 'hwmon0'), { recursive: true });
  fs.writeFileSync(path.join(root, 'sys', 'class', 'hwmon', 'hwmon0', 'name'), 'k10temp\n');
  fs.writeFileSync(path.join(root, 'sys', 'class', 'hwmon', 'hwmon0', 'temp1_input'), '40000\n');
  if (pciIds) {
    fs.mkdirSync(path.join(root, 'usr', 'share', 'hwdata'), { recursive: true });
    fs.writeFileSync(path.join(root, 'usr', 'share', 'hwdata', 'pci.ids'), gpus.PCI_IDS);
  }
  return root;
}

const AMD_READINGS = {
  'GPU Load': 37, 'Memory Controller Load': 12,
  'Edge Temperature': 45, 'Junction Temperature': 52, 'Memory Temperature': 60,
  Fan: 1200, 'Fan Level': 40, 'vddgfx Voltage': 0.85, 'GPU Power': 150,
  'Graphics Clock': 2100, 'Memory Clock': 1000,
  'Used Memory': 2, 'Total Memory': 16, 'Used GTT Memory': 0.5, 'Total GTT Memory': 8,
};

test('AMD and Intel cards from sysfs: named from pci.ids, twins by their PCI address, the card\'s hwmon chip on its device, virtual adapters left out', linuxOnly, async () => {
  const root = gpuTree();
  const energy = path.join(root, 'sys', 'devices', 'pci0000:00', '0000:04:00.0', 'hwmon', 'hwmon5', 'energy1_input');
  const seen = await watch({
    root, library: '/nonexistent/nvml',
    ready: (doc) => 'Intel DG2 [Arc A770]' in doc,
    extraEnv: { GPU_ENERGY_FILE: energy },
    after: async ({ poll }) => {
      // The discrete card's energy counter moves: 190 W-ish over the window.
      const fs = require('fs');
      let microjoules = 1000000;
      return poll((doc) => {
        microjoules += 19000000;
        fs.writeFileSync(process.env.GPU_ENERGY_FILE, `${microjoules}\n`);
        return doc['Intel DG2 [Arc A770]']['GPU Power'] > 0;
      }, 'the power from the energy counter');
    },
  });
  assert.deepEqual(seen.first['AMD Radeon RX 6900 XT 0000:03:00.0'], AMD_READINGS);
  assert.deepEqual(seen.first['AMD Radeon RX 6900 XT 0000:05:00.0'], AMD_READINGS);
  assert.deepEqual(seen.first['Intel Alder Lake-P GT2 [Iris Xe Graphics]'], { 'Graphics Clock': 1300 });
  assert.deepEqual(seen.first['Intel DG2 [Arc A770]'], { 'Graphics Clock': 2400 });
  assert.ok(seen.later['Intel DG2 [Arc A770]']['GPU Power'] > 0);
  // The GPUs' chips are not devices of their own; the machine's chip is.
  assert.deepEqual(seen.first.k10temp, { 'Temperature 1': 40 });
  const names = Object.keys(seen.first);
  assert.ok(!names.some((name) => /^(amdgpu|xe|i915)\b/.test(name)), names.join(', '));
  assert.ok(!names.some((name) => /1234|1111|bochs|Device/.test(name)), names.join(', '));
  assert.match(seen.details, /\/sys\/class\/drm: 4 AMD or Intel GPUs; 1 other display devices not read here/);
  const amdUnits = { 'Edge Temperature': '°C', 'Junction Temperature': '°C', 'Memory Temperature': '°C', Fan: 'RPM',
    'Fan Level': '%', 'vddgfx Voltage': 'V', 'GPU Power': 'W', 'Graphics Clock': 'MHz', 'Memory Clock': 'MHz',
    'GPU Load': '%', 'Memory Controller Load': '%', 'Used Memory': 'GiB', 'Total Memory': 'GiB',
    'Used GTT Memory': 'GiB', 'Total GTT Memory': 'GiB' };
  assertLabelsKnown(seen.later, { 'AMD Radeon RX 6900 XT 0000:03:00.0': amdUnits,
    'Intel Alder Lake-P GT2 [Iris Xe Graphics]': {}, 'Intel DG2 [Arc A770]': { 'GPU Power': 'W' } });
});

test('AMD cards: vendor and device id without pci.ids, power1_average before power1_input, clocks from the DPM tables without hwmon clocks, a sleeping card left unread', linuxOnly, async () => {
  const root = bareTree();
  gpus.amdCard(root, { hwmonFiles: { power1_average: '90000000\n' } });
  const sleeping = gpus.amdCard(root, { slot: '0000:05:00.0', card: 1, hwmonNumber: 2, device: '744c', subsystem: ['1da2', 'e471'],
    files: { 'power/runtime_status': 'suspended\n' } });
  const dpmOnly = gpus.amdCard(root, { slot: '0000:06:00.0', card: 2, hwmonNumber: 3, device: '7480' });
  fs.rmSync(path.join(dpmOnly, 'hwmon', 'hwmon3', 'freq1_input'));
  fs.rmSync(path.join(dpmOnly, 'hwmon', 'hwmon3', 'freq2_input'));
  fs.writeFileSync(path.join(dpmOnly, 'pp_dpm_sclk'), '0: 500Mhz\n1: 1800Mhz *\n2: 2600Mhz\n');
  // A card entry whose link leads to itself, and one whose device link
  // climbs out of the root: neither is a GPU, neither holds the scan.
  fs.symlinkSync('card7', path.join(root, 'sys', 'class', 'drm', 'card7'));
  fs.mkdirSync(path.join(root, 'sys', 'class', 'drm', 'card8'));
  fs.symlinkSync('../../../../../../..', path.join(root, 'sys', 'class', 'drm', 'card8', 'device'));
  const seen = await watch({
    root, library: '/nonexistent/nvml',
    ready: (doc) => 'AMD GPU 73bf' in doc,
    extraEnv: { GPU_SLEEPING: path.join(sleeping, 'power', 'runtime_status') },
    after: async ({ poll }) => {
      require('fs').writeFileSync(process.env.GPU_SLEEPING, 'active\n');
      return poll((doc) => Object.keys(doc['AMD GPU 744c'] || {}).length > 0, 'the card that woke');
    },
  });
  assert.equal(seen.first['AMD GPU 73bf']['GPU Power'], 90);
  assert.deepEqual(seen.first['AMD GPU 744c'] ?? {}, {});
  assert.deepEqual(seen.later['AMD GPU 744c'], AMD_READINGS);
  assert.equal(seen.first['AMD GPU 7480']['Graphics Clock'], 1800);
  assert.equal(seen.first['AMD GPU 7480']['Memory Clock'], 1000);
  assert.deepEqual(Object.keys(seen.first).filter((name) => /GPU|AMD|Intel/.test(name)).sort(),
    ['AMD GPU 73bf', 'AMD GPU 744c', 'AMD GPU 7480']);
  assert.match(seen.details, /\/sys\/class\/drm: 3 AMD or Intel GPUs; 2 other display devices not read here/);
});
