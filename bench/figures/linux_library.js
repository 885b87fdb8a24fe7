'use strict';
// Figure 8: the Linux monitoring library's own share of a status pass
// (GetDeviceCount, then RefreshDevice and GetDeviceName of every device),
// against its limit: a plain native loop that opens, reads to the end,
// closes and parses each file the pass reads, once (every number of every
// line taken). On this machine, and on fake trees
// of 10, 100 and 1,000 network interfaces and as many disks, whose pass must
// grow no faster than its devices. Beside them, for the record, the calls a
// pass makes without its refreshes (the count and each device's name): what
// any library would cost the same caller.
const fs = require('fs');
const path = require('path');
const koffi = require('koffi');
const paths = require('../lib/paths');
const { measured, note, unavailable, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');
const { FakeTree } = require('../../packages/senscope/test/support/fake_tree');

const LABEL = 'Linux library pass';
const BATCH_NS = 20e6;  // a sample: the mean of about 20 ms of back-to-back passes

// The files a pass reads under root: the procfs sources once each, each
// sensor file of the sysfs sources, and each mount point whose space it
// reads ("statvfs:" before the path: the limit takes its statvfs).
function passFiles(root) {
  const under = (relative) => path.join(root, relative);
  const list = (relative) => { try { return fs.readdirSync(under(relative)); } catch { return []; } };
  const files = ['proc/stat', 'proc/meminfo', 'proc/diskstats', 'proc/net/dev'].map(under);
  const cpus = list('sys/devices/system/cpu').filter((name) => /^cpu\d+$/.test(name));
  const cpufreq = cpus.map((cpu) => under(`sys/devices/system/cpu/${cpu}/cpufreq/scaling_cur_freq`)).filter((f) => fs.existsSync(f));
  files.push(...cpufreq);
  if (cpufreq.length < Math.max(cpus.length, 1)) files.push(under('proc/cpuinfo'));
  files.push(...['proc/loadavg', 'proc/uptime'].map(under).filter((f) => fs.existsSync(f)));
  const channel = /^(in|temp|fan|curr|power)\d+_/;
  const sensor = /^(in|temp|fan|curr|power)\d+_(input|average|fault|\w*alarm|lcrit|min|max|crit|emergency|cap|\w+_hyst)$/;
  for (const chip of list('sys/class/hwmon')) {
    const folder = `sys/class/hwmon/${chip}`;
    const base = list(folder).some((name) => channel.test(name)) ? folder : `${folder}/device`;
    files.push(...list(base).filter((name) => sensor.test(name)).map((name) => under(`${base}/${name}`)));
  }
  for (const zone of list('sys/class/thermal').filter((name) => /^thermal_zone\d+$/.test(name))) {
    if (fs.existsSync(under(`sys/class/thermal/${zone}/temp`))) files.push(under(`sys/class/thermal/${zone}/temp`));
  }
  const supplyFiles = ['online', 'status', 'voltage_now', 'temp', 'current_now', 'power_now', 'capacity',
    'energy_now', 'energy_full', 'charge_now', 'charge_full', 'energy_full_design', 'charge_full_design',
    'voltage_min_design', 'cycle_count', 'capacity_level'];
  for (const supply of list('sys/class/power_supply')) {
    files.push(...supplyFiles.map((name) => under(`sys/class/power_supply/${supply}/${name}`)).filter((f) => fs.existsSync(f)));
  }
  for (const zone of list('sys/class/powercap').filter((name) => name.startsWith('intel-rapl:'))) {
    const energy = under(`sys/class/powercap/${zone}/energy_uj`);
    try { fs.accessSync(energy, fs.constants.R_OK); files.push(energy); } catch { /* unreadable: left out */ }
  }
  files.push(...cgroupFiles(root), ...mountPoints(root).map((point) => `statvfs:${under(point)}`));
  return files;
}

// The cgroup v2 files of the process's cgroup and those above it.
function cgroupFiles(root) {
  let text = '';
  try { text = fs.readFileSync(path.join(root, 'proc/self/cgroup'), 'utf8'); } catch { return []; }
  const line = text.split('\n').find((l) => l.startsWith('0::/'));
  if (!line) return [];
  const parts = line.slice(4).split('/').filter(Boolean);
  const files = [];
  for (let depth = parts.length; depth >= 0; depth--) {
    const folder = path.join(root, 'sys/fs/cgroup', ...parts.slice(0, depth));
    for (const name of ['cpu.max', 'memory.max', 'memory.current']) {
      if (fs.existsSync(path.join(folder, name))) files.push(path.join(folder, name));
    }
  }
  const limited = files.some((file) => !file.endsWith('memory.current') && !fs.readFileSync(file, 'utf8').startsWith('max'));
  return limited ? files : [];
}

// The mount points whose space the library reads: those of file systems
// that hold data, once per device (a rougher list than the library's own).
function mountPoints(root) {
  let text = '';
  try { text = fs.readFileSync(path.join(root, 'proc/self/mountinfo'), 'utf8'); } catch { return []; }
  const data = /^(ext[234]|xfs|btrfs|zfs|f2fs|vfat|exfat|ntfs3?|overlay|nfs4?|cifs|fuse\.sshfs)$/;
  const seen = new Set();
  const points = [];
  for (const line of text.split('\n')) {
    const fields = line.split(' ');
    const dash = fields.indexOf('-');
    if (dash < 6 || !data.test(fields[dash + 1]) || fields[dash + 2].startsWith('/dev/loop') || seen.has(fields[2])) continue;
    seen.add(fields[2]);
    points.push(fields[4].replace(/\\([0-7]{3})/g, (_, code) => String.fromCharCode(parseInt(code, 8))).slice(1));
  }
  return points;
}

function bind() {
  const library = koffi.load(paths.linuxPass);
  return {
    open: library.func('int32_t bench_linux_open(const char* library)'),
    pass: library.func('double bench_linux_pass(int32_t passes)'),
    names: library.func('double bench_linux_names(int32_t passes)'),
    close: library.func('void bench_linux_close()'),
    readFiles: library.func('double bench_read_files(const char* files, int32_t passes)'),
  };
}

// Passes per batch, so that a batch of the library's passes lasts about BATCH_NS.
function batchSize(native) {
  const once = Math.max(native.pass(3) / 3, 1);
  return Math.max(1, Math.round(BATCH_NS / once));
}

async function measureRoot(native, root, rounds) {
  process.env.SENSCOPE_ROOT = root;
  const code = native.open(paths.libraryIn(paths.linuxFolder));
  if (code !== 0) throw new Error(`OpenMonitor under ${root} gave ${code}`);
  const files = passFiles(root).join('\n');
  // The first pass after open waits until the windows of loads and rates
  // span a quarter second: it is no pass to size the batches by.
  native.pass(1);
  const batch = batchSize(native);
  const samples = await interleaved(rounds, {
    library: async () => native.pass(batch) / batch / 1e3,
    limit: async () => native.readFiles(files, batch) / batch / 1e3,
    calls: async () => native.names(batch) / batch / 1e3,
  });
  native.close();
  return { ...samples, files: files.split('\n').length };
}

runFigure(async ({ quick }) => {
  const libraryPath = paths.libraryIn(paths.linuxFolder);
  if (process.platform !== 'linux' || !fs.existsSync(libraryPath)) {
    return [unavailable(8, LABEL, `the Linux monitoring library is not built (${libraryPath})`)];
  }
  if (!fs.existsSync(paths.linuxPass)) return [unavailable(8, LABEL, `not built: ${paths.linuxPass}`)];
  const native = bind();
  const rounds = quick ? 5 : 15;
  const rows = [];

  const machine = await measureRoot(native, '/', rounds);
  rows.push(
    note(8, 'this machine', `${machine.files} files per pass`),
    measured(8, 'this machine: library pass', machine.library, 'µs'),
    measured(8, 'this machine: read and parse of its files', machine.limit, 'µs'),
    measured(8, '  this machine: pass / limit', ratios(machine.library, machine.limit), '×', { atMost: 1.3 }));

  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'senscope-bench-'));
  try {
    const bySize = {};
    for (const size of [10, 100, 1000]) {
      const root = path.join(scratch, String(size));
      const names = (prefix) => Array.from({ length: size }, (_, i) => `${prefix}${i}`);
      new FakeTree(root, { cpus: 2, interfaces: names('veth'), disks: names('vd') });
      bySize[size] = await measureRoot(native, root, rounds);
      const { library, limit, calls } = bySize[size];
      rows.push(
        measured(8, `${size} interfaces + ${size} disks: library pass`, library, 'µs'),
        measured(8, `${size} interfaces + ${size} disks: read and parse of its files`, limit, 'µs'),
        measured(8, `${size} interfaces + ${size} disks: the pass's calls without refreshes`, calls, 'µs'),
        measured(8, `  ${size} + ${size}: pass / limit`, ratios(library, limit), '×', { atMost: 1.3 }),
        measured(8, `  ${size} + ${size}: calls without refreshes / limit`, ratios(calls, limit), '×'));
    }
    rows.push(measured(8, '  pass at 1,000 + 1,000 / pass at 10 + 10', ratios(bySize[1000].library, bySize[10].library), '×', { atMost: 120 }));
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return rows;
});
