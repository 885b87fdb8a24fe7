'use strict';
// Fake sysfs/procfs trees made to measure, for the Linux library's tests and
// benchmarks: any number of processors, interfaces, disks and hwmon chips,
// with counters that a test moves while the library has the tree open.
// Every file is written whole to a temporary name and renamed into place,
// so a reader never sees half a file.
const fs = require('fs');
const path = require('path');

class FakeTree {
  // cpus: number of processors (each with cpufreq when `cpufreq`);
  // interfaces, disks: names; chips: [{ name, temps: { label: millidegrees } }].
  constructor(root, { cpus = 2, cpufreq = false, interfaces = [], disks = [], chips = [] } = {}) {
    this.root = root;
    this.cpuTimes = Array.from({ length: cpus }, () => ({ busy: 0, idle: 0 }));
    this.online = new Set(this.cpuTimes.keys());
    this.interfaces = new Map(interfaces.map((name) => [name, { received: 0, sent: 0 }]));
    this.disks = new Map(disks.map((name) => [name, { read: 0, written: 0, busyMs: 0 }]));
    this.write('proc/meminfo', 'MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\nSwapTotal: 0 kB\n');
    this.write('proc/cpuinfo', this.cpuTimes.map((_, n) => `processor\t: ${n}\nmodel name\t: Fake CPU\n\n`).join(''));
    if (cpufreq) {
      for (let n = 0; n < cpus; n++) this.write(`sys/devices/system/cpu/cpu${n}/cpufreq/scaling_cur_freq`, `${1000000 + n}\n`);
    }
    for (const name of this.interfaces.keys()) this.write(`sys/class/net/${name}/type`, '1\n');
    for (const name of this.disks.keys()) this.write(`sys/block/${name}/size`, '1000\n');
    chips.forEach((chip, n) => this.addChip(`hwmon${n}`, chip));
    fs.mkdirSync(path.join(root, 'sys', 'class', 'hwmon'), { recursive: true });
    this.flush();
  }

  write(relative, text) {
    const file = path.join(this.root, relative);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const temporary = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, text);
    fs.renameSync(temporary, file);
  }

  addChip(folder, { name, temps = {} }) {
    this.write(`sys/class/hwmon/${folder}/name`, name);
    Object.entries(temps).forEach(([label, value], i) => {
      this.write(`sys/class/hwmon/${folder}/temp${i + 1}_label`, label);
      this.write(`sys/class/hwmon/${folder}/temp${i + 1}_input`, `${value}\n`);
    });
  }

  // The three procfs files of the counters, from the counters as they stand.
  flush() {
    const line = (label, { busy, idle }) => `${label} ${busy} 0 0 ${idle} 0 0 0 0 0 0\n`;
    const online = [...this.online].sort((a, b) => a - b);
    const all = online.reduce((sum, n) => ({ busy: sum.busy + this.cpuTimes[n].busy, idle: sum.idle + this.cpuTimes[n].idle }),
      { busy: 0, idle: 0 });
    this.write('proc/stat', line('cpu ', all) + online.map((n) => line(`cpu${n}`, this.cpuTimes[n])).join('') + 'btime 1\n');
    this.write('proc/net/dev', 'Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n' +
      [...this.interfaces].map(([name, c]) => `${name}: ${c.received} 0 0 0 0 0 0 0 ${c.sent} 0 0 0 0 0 0 0\n`).join(''));
    this.write('proc/diskstats', [...this.disks].map(([name, c], i) =>
      `8 ${i} ${name} 0 0 ${c.read} 0 0 0 ${c.written} 0 0 ${c.busyMs} 0 0 0 0 0 0 0\n`).join(''));
  }

  addInterface(name) {
    this.interfaces.set(name, { received: 0, sent: 0 });
    this.write(`sys/class/net/${name}/type`, '1\n');
  }

  removeInterface(name) {
    this.interfaces.delete(name);
    fs.rmSync(path.join(this.root, 'sys', 'class', 'net', name), { recursive: true, force: true });
  }

  addDisk(name) {
    this.disks.set(name, { read: 0, written: 0, busyMs: 0 });
    this.write(`sys/block/${name}/size`, '1000\n');
  }

  removeDisk(name) {
    this.disks.delete(name);
    fs.rmSync(path.join(this.root, 'sys', 'block', name), { recursive: true, force: true });
  }

  setOnline(cpu, online) {
    while (this.cpuTimes.length <= cpu) this.cpuTimes.push({ busy: 0, idle: 0 });
    if (online) this.online.add(cpu);
    else this.online.delete(cpu);
  }
}

// A writer that moves the counters of a tree as time passes (by the
// monotonic clock, however late its timer fires): every processor busy in
// `busyMs` phases and idle in `idleMs` ones, and each interface receiving
// `bytesPerSecond`. Returns a function that stops it.
function moveCounters(tree, { busyMs, idleMs, bytesPerSecond, everyMs = 5 }) {
  const { performance } = require('perf_hooks');
  const start = performance.now();
  let last = start;
  const jiffies = (ms) => ms / 10;  // USER_HZ is 100
  const timer = setInterval(() => {
    const now = performance.now();
    // Split the time since the last write at phase edges.
    let at = last;
    while (at < now) {
      const phase = (at - start) % (busyMs + idleMs);
      const busy = phase < busyMs;
      const edge = at + (busy ? busyMs - phase : busyMs + idleMs - phase);
      // Rounding can put the edge on `at` itself: step past it all the same.
      const until = Math.min(Math.max(edge, at + 1e-6), now);
      for (const times of tree.cpuTimes) times[busy ? 'busy' : 'idle'] += jiffies(until - at);
      at = until;
    }
    for (const counters of tree.interfaces.values()) counters.received += (bytesPerSecond * (now - last)) / 1000;
    last = now;
    // procfs counts whole jiffies and bytes.
    const saved = tree.cpuTimes.map((t) => ({ ...t }));
    const savedNet = [...tree.interfaces.values()].map((c) => ({ ...c }));
    tree.cpuTimes.forEach((t) => { t.busy = Math.floor(t.busy); t.idle = Math.floor(t.idle); });
    for (const c of tree.interfaces.values()) c.received = Math.floor(c.received);
    tree.flush();
    tree.cpuTimes.forEach((t, i) => Object.assign(t, saved[i]));
    [...tree.interfaces.values()].forEach((c, i) => Object.assign(c, savedNet[i]));
  }, everyMs);
  return () => clearInterval(timer);
}

module.exports = { FakeTree, moveCounters };
