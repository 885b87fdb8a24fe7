'use strict';
// A fake sysfs/procfs tree of a machine with any number of cores, for the
// Linux library through SENSCOPE_ROOT, and a ticker that moves its counters
// so that loads and rates have values. Core i is busy (i * 7) % 100 percent
// of each tick, so neighbouring cores differ; all clocks are equal.
const fs = require('fs');
const path = require('path');

const JIFFIES_PER_TICK = 100;

function write(root, file, text) {
  const target = path.join(root, file);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  // Written aside and renamed: a reader never sees half a file.
  fs.writeFileSync(`${target}.new`, text);
  fs.renameSync(`${target}.new`, target);
}

function cpuLine(name, busy, idle) {
  return `${name} ${busy} 0 0 ${idle} 0 0 0 0 0 0`;
}

function counters(root, { cores, disks, interfaces, plugged }, tick) {
  const busy = Array.from({ length: cores }, (_, i) => ((i * 7) % 100) * JIFFIES_PER_TICK / 100 * tick);
  const idle = busy.map((b) => JIFFIES_PER_TICK * tick - b);
  const sum = (values) => values.reduce((a, b) => a + b, 0);
  write(root, 'proc/stat', [cpuLine('cpu ', sum(busy), sum(idle)),
    ...busy.map((b, i) => cpuLine(`cpu${i}`, b, idle[i])), 'ctxt 1', 'btime 1700000000', ''].join('\n'));
  write(root, 'proc/diskstats', disks.map((disk, i) =>
    `   8 ${i * 16} ${disk} ${tick} 0 ${tick * 2000} 0 ${tick} 0 ${tick * 4000} 0 0 ${tick * 50} 0 0 0 0 0 0 0`)
    .join('\n') + '\n');
  write(root, 'proc/net/dev', ['Inter-|   Receive |  Transmit', ' face |bytes packets|bytes packets',
    ...interfaces.map((name) => {
      const ticks = tick - (plugged[name] || 0);
      return `  ${name}: ${ticks * 1000} ${ticks} 0 0 0 0 0 0 ${ticks * 500} ${ticks} 0 0 0 0 0 0`;
    }), '']
    .join('\n'));
  write(root, 'proc/uptime', `${100 + tick}.00 0.00\n`);
}

// Writes the tree under root; { tick() } advances its counters one second;
// machine.interfaces and machine.disks may be changed between ticks, and
// machine.plugged[name] set to the tick an interface's counters start from.
function fakeMachine(root, { cores, model = 'Fake CPU', memoryKiB = 24675000, swapKiB = 0,
  disks = ['vda'], interfaces = ['eth0'] }) {
  const machine = { cores, disks, interfaces, plugged: {} };
  write(root, 'proc/sys/kernel/ostype', 'Linux\n');
  write(root, 'proc/sys/kernel/osrelease', '6.1.0-fake\n');
  write(root, 'proc/cpuinfo', Array.from({ length: cores },
    (_, i) => `processor\t: ${i}\nmodel name\t: ${model}\ncpu MHz\t\t: 2445.000\n`).join('\n'));
  for (let i = 0; i < cores; i++) write(root, `sys/devices/system/cpu/cpu${i}/cpufreq/scaling_cur_freq`, '2445000\n');
  write(root, 'proc/meminfo', [`MemTotal: ${memoryKiB} kB`, `MemFree: ${memoryKiB / 2} kB`,
    `MemAvailable: ${memoryKiB * 0.9} kB`, `SwapTotal: ${swapKiB} kB`, `SwapFree: ${swapKiB / 2} kB`, ''].join('\n'));
  for (const disk of disks) write(root, `sys/block/${disk}/size`, '1000000\n');
  for (const name of interfaces) write(root, `sys/class/net/${name}/type`, '1\n');
  let tick = 0;
  counters(root, machine, tick);
  return { machine, tick: () => counters(root, machine, ++tick), ticks: () => tick };
}

module.exports = { fakeMachine };
