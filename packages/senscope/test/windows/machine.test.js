'use strict';
// The Windows library follows the machine, under wine: run from Linux (as
// root), it pins load to cores, sends UDP of a known size into one end of a
// veth pair, and has Windows node.exe read the library meanwhile
// (machine-probe.js). Run by `npm run test:windows`, or alone:
//
//   node --test packages/senscope/test/windows/machine.test.js
//
// Needs the win32-x64 build, wine and, for the traffic, iproute2 and root.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..', '..', '..');
const packageDir = path.join(root, 'packages', 'senscope');
const setup = require(path.join(root, 'scripts', 'windows', 'setup'));
const { winPath, runWine } = require(path.join(root, 'scripts', 'windows', 'wine'));

const windowsLibrary = path.join(packageDir, 'prebuilds', 'win32-x64', 'monitors', 'windows', 'lib', 'Telvano64.dll');
const nodeVersion = '22.24.0';
const isRoot = process.getuid && process.getuid() === 0;
const hasIp = spawnSync('ip', ['-V']).status === 0;
const skip = process.platform !== 'linux' ? 'runs wine from Linux'
  : !fs.existsSync(windowsLibrary) ? 'no win32-x64 build (node scripts/build.js --target win32-x64)'
    : spawnSync('wine', ['--version']).status !== 0 ? 'wine is not installed' : false;

// Per-core busy and total jiffies from /proc/stat text.
function coreTimes(stat) {
  const cores = new Map();
  for (const line of stat.split('\n')) {
    const match = /^cpu(\d+) (.*)$/.exec(line);
    if (!match) continue;
    const [user, nice, system, idle, iowait, irq, softirq, steal] = match[2].trim().split(/\s+/).map(Number);
    const busy = user + nice + system + irq + softirq + steal;
    cores.set(Number(match[1]), { busy, total: busy + idle + iowait });
  }
  return cores;
}

function receivedBytes(netDev, name) {
  const line = netDev.split('\n').find((l) => l.trim().startsWith(`${name}:`));
  return Number(line.split(':')[1].trim().split(/\s+/)[0]);
}

// Starts a bounded busy loop pinned to each core given; resolves the children.
function pinLoad(cores, seconds) {
  return cores.map((core) => spawn('taskset', ['-c', String(core), process.execPath, '-e',
    `const end = Date.now() + ${seconds * 1000}; while (Date.now() < end);`], { stdio: 'ignore' }));
}

// A veth pair whose far end lives in a network namespace of its own; the
// traffic never leaves the two ends. Removed by remove(), on every path.
function vethPair() {
  const tag = `sw${process.pid % 100000}`;
  const names = { namespace: `senscope-${tag}`, near: `${tag}a`, far: `${tag}b` };
  const octet = 16 + (process.pid % 200);
  const addresses = { near: `10.231.${octet}.1`, far: `10.231.${octet}.2` };
  const run = (...args) => {
    const r = spawnSync('ip', args, { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`ip ${args.join(' ')}: ${r.stderr.trim()}`);
  };
  const remove = () => {
    spawnSync('ip', ['link', 'del', names.near]);
    spawnSync('ip', ['netns', 'del', names.namespace]);
  };
  try {
    run('netns', 'add', names.namespace);
    run('link', 'add', names.near, 'type', 'veth', 'peer', 'name', names.far);
    run('link', 'set', names.far, 'netns', names.namespace);
    run('addr', 'add', `${addresses.near}/30`, 'dev', names.near);
    run('link', 'set', names.near, 'up');
    run('netns', 'exec', names.namespace, 'ip', 'addr', 'add', `${addresses.far}/30`, 'dev', names.far);
    run('netns', 'exec', names.namespace, 'ip', 'link', 'set', names.far, 'up');
  } catch (error) {
    remove();
    throw error;
  }
  return { ...names, addresses, remove };
}

async function probe() {
  const [prefix, nodeExe] = [await setup.ensurePrefix(), setup.ensureNode(nodeVersion)];
  const logFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-machine-')), 'probe.log');
  try {
    const result = await runWine(nodeExe, [winPath(path.join(__dirname, 'machine-probe.js')), winPath(packageDir)],
      { prefix, cwd: os.tmpdir(), logFile, echo: null, timeoutMs: 120000 });
    assert.equal(result.code, 0, result.output);
    return JSON.parse(result.output.trim().split('\n').pop());
  } finally {
    fs.rmSync(path.dirname(logFile), { recursive: true, force: true });
  }
}

test('under wine: pinned cores read busy, an idle core does not, memory is the host\'s, traffic moves the rates',
  { skip: skip || (!isRoot || !hasIp ? 'the traffic needs root and iproute2 (ip)' : false), timeout: 300000 }, async (t) => {
    const cores = os.cpus().length;
    // Two pinned cores and an idle one, or one of each on a two-core machine.
    const pinned = cores >= 3 ? [0, 1] : [0];
    if (cores < 2) return;
    const veth = vethPair();
    const sizes = { payload: 1000, rate: 10e6 };
    const children = [];
    // The sender and wine inherit this process's cores: the pinned ones, so
    // that the others stay as idle as the rest of the machine lets them.
    const affinity = (list) => spawnSync('taskset', ['-a', '-p', '-c', list, String(process.pid)], { stdio: 'ignore' });
    affinity(pinned.join(','));
    try {
      children.push(...pinLoad(pinned, 60));
      children.push(spawn('ip', ['netns', 'exec', veth.namespace, process.execPath, path.join(__dirname, 'udp-sender.js'),
        veth.addresses.near, '9', String(sizes.payload), String(sizes.rate), '60'], { stdio: 'ignore' }));
      await new Promise((resolve) => setTimeout(resolve, 1500));  // steady before the probe starts
      const { first, second, reference } = await probe();

      const cpu = Object.values(second).find((device) => device && 'Total Load' in device);
      const before = coreTimes(reference.before.stat);
      const after = coreTimes(reference.after.stat);
      const truth = (core) => {
        const [a, b] = [before.get(core), after.get(core)];
        return (100 * (b.busy - a.busy)) / (b.total - a.total);
      };
      for (const core of pinned) assert.ok(cpu[`Core ${core} Load`] >= 90, `core ${core}: ${cpu[`Core ${core} Load`]}`);
      const others = [...after.keys()].filter((core) => !pinned.includes(core));
      const idle = others.reduce((best, core) => (truth(core) < truth(best) ? core : best));
      assert.ok(Math.abs(cpu[`Core ${idle} Load`] - truth(idle)) <= 10,
        `least busy core ${idle}: ${cpu[`Core ${idle} Load`]}, /proc/stat ${truth(idle)}`);
      // Other work on a shared machine may leave no core idle; then there is
      // nothing to tell apart, and the agreement above is what holds.
      if (truth(idle) < 80) {
        assert.ok(cpu[`Core ${idle} Load`] < 90, `idle core ${idle}: ${cpu[`Core ${idle} Load`]} (/proc/stat ${truth(idle)})`);
      }

      const memTotal = Number(/^MemTotal:\s+(\d+) kB/m.exec(reference.meminfo)[1]) * 1024;
      const total = second.Memory['Total Memory'] * 2 ** 30;
      assert.ok(Math.abs(total - memTotal) <= memTotal * 0.01, `${total} against ${memTotal}`);

      const device = second[`Network ${veth.near}`];
      assert.ok(device && first[`Network ${veth.near}`], `no "Network ${veth.near}" in ${Object.keys(second)}`);
      // The near end counts each datagram's payload and 42 bytes of headers.
      const known = (sizes.rate * (sizes.payload + 42)) / sizes.payload / 1e6;
      const seconds = (reference.after.time - reference.before.time) / 1000;
      const counted = (receivedBytes(reference.after.netDev, veth.near) - receivedBytes(reference.before.netDev, veth.near))
        / seconds / 1e6;
      t.diagnostic(`cores ${pinned.map((core) => cpu[`Core ${core} Load`]).join(', ')} pinned; core ${idle} ` +
        `${cpu[`Core ${idle} Load`]} (/proc/stat ${truth(idle).toFixed(1)}); memory ${total} of ${memTotal} bytes; ` +
        `receive ${device['Receive Rate']} MB/s (sent ${known}, /proc/net/dev ${counted.toFixed(3)})`);
      assert.ok(Math.abs(device['Receive Rate'] - known) <= known * 0.05,
        `Receive Rate ${device['Receive Rate']} MB/s, sent ${known} MB/s, /proc/net/dev ${counted} MB/s`);
    } finally {
      affinity(`0-${cores - 1}`);
      for (const child of children) child.kill('SIGKILL');
      veth.remove();
    }
  });

test('under wine: the volumes, the commit charge and the clock source are the machine\'s', { skip, timeout: 300000 }, async () => {
  const { second, details } = await probe();
  // Wine's Z: is the Linux root.
  const root = fs.statfsSync('/');
  const volume = second['Volume Z:'];
  assert.ok(volume, `no "Volume Z:" in ${Object.keys(second)}`);
  const total = root.blocks * root.bsize;
  assert.ok(Math.abs(volume['Total Space'] * 1e9 - total) <= total * 0.01, `Total Space ${volume['Total Space']} GB, statfs ${total} B`);
  assert.ok(Math.abs(volume['Used Space'] + volume['Free Space'] - volume['Total Space']) < 1e-6);

  const memory = second.Memory;
  assert.ok(memory['Committed Memory'] > 0 && memory['Committed Memory'] <= memory['Commit Limit'], JSON.stringify(memory));
  // The commit limit is the memory and the page files (swap, under wine) together.
  assert.ok(memory['Commit Limit'] >= memory['Total Memory'] * 0.99, JSON.stringify(memory));

  const cpu = Object.values(second).find((device) => device && 'Total Load' in device);
  assert.ok(cpu['Core 0 Clock'] > 0);
  assert.match(details, /\n {2}(\\Processor Information counters: live clock|CallNtPowerInformation: clock of \d+ processors \(CurrentMhz\))/);
});

// The GPU sources under wine, which has neither the GPU counters nor an
// nvml.dll (and whose counter-array function is a stub that ends the
// process): no GPU devices, the details say why, and the process lives on.
// The management library's stand-in, named by SENSCOPE_NVML_LIBRARY, is
// loaded by the same code path as on Linux.
async function gpuProbe(env, wanted) {
  const [prefix, nodeExe] = [await setup.ensurePrefix(), setup.ensureNode(nodeVersion)];
  const logFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-gpus-')), 'probe.log');
  try {
    const args = [winPath(path.join(__dirname, 'gpu-probe.js')), winPath(packageDir)];
    if (wanted) args.push(wanted);
    const result = await runWine(nodeExe, args, { prefix, cwd: os.tmpdir(), env, logFile, echo: null, timeoutMs: 120000 });
    assert.equal(result.code, 0, result.output);
    return JSON.parse(result.output.trim().split('\n').pop());
  } finally {
    fs.rmSync(path.dirname(logFile), { recursive: true, force: true });
  }
}

test('under wine: no GPU counters and no nvml.dll give no GPU devices and say why; the management library\'s stand-in gives its GPUs', { skip, timeout: 300000 }, async () => {
  const absent = await gpuProbe({});
  assert.match(absent.details, /NVIDIA management library \(no NVIDIA GPUs: no NVIDIA management library \(cannot load .*nvml\.dll \(error 126\)/);
  assert.match(absent.details, /\\GPU Engine and \\GPU Adapter Memory counters \(.+\)/);
  assert.ok(!Object.values(absent.doc).some((device) => device && 'GPU Load' in device), JSON.stringify(absent.doc));

  const standin = path.join(packageDir, 'build', 'win32-x64', 'monitors', 'nvml-standin', 'nvml-standin.dll');
  const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-nvml-')), 'script.json');
  fs.writeFileSync(script, JSON.stringify({ driver: '551.23', gpus: [{ name: 'NVIDIA GeForce RTX 4070', uuid: 'GPU-wine',
    temperature: 58, power: 95250, clocks: { graphics: 2475, memory: 10501 }, utilization: { gpu: 33, memory: 9 },
    memory: { total: 12 * 2 ** 30, used: 3 * 2 ** 30 }, fans: [37] }] }));
  const named = await gpuProbe({ SENSCOPE_NVML_LIBRARY: winPath(standin), SENSCOPE_NVML_SCRIPT: winPath(script) },
    'NVIDIA GeForce RTX 4070');
  assert.deepEqual(named.doc['NVIDIA GeForce RTX 4070'], {
    'Fan 1 Level': 37, 'GPU Load': 33, 'GPU Power': 95.25, 'GPU Temperature': 58, 'Graphics Clock': 2475,
    'Memory Clock': 10501, 'Memory Controller Load': 9, 'Total Memory': 12, 'Used Memory': 3,
  }, named.details);
  assert.match(named.details, /NVIDIA management library: 1 NVIDIA GPUs, driver 551\.23/);
});
