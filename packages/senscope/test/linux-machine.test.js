'use strict';
// The Linux library on this machine, against systeminformation measuring the
// same machine in the same run.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');
const { linuxLibraryDir, linuxOnly } = require('./support/linux');

test('this machine: cores, memory, clock and load agree with systeminformation', linuxOnly, async (t) => {
  const env = { SENSCOPE_ROOT: '' };
  const { doc, si } = await inChild(async ({ senscope }, { libraryDir, systeminformation }) => {
    const si = require(systeminformation);
    process.chdir(libraryDir);
    const monitor = new senscope();
    if (!(await monitor.init(0x80040))) throw new Error('init failed');
    // Both measure load over the same second: from here to the next calls.
    await si.currentLoad();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const [text, load] = await Promise.all([monitor.status(), si.currentLoad()]);
    const [cpu, mem, speed] = await Promise.all([si.cpu(), si.mem(), si.cpuCurrentSpeed()]);
    monitor.deInit();
    return { doc: JSON.parse(text), si: { cores: cpu.cores, total: mem.total, ghz: speed.avg || cpu.speed, load: load.currentLoad } };
  }, { variant: 'none', env, args: { libraryDir: linuxLibraryDir, systeminformation: require.resolve('systeminformation') } });

  const cpu = Object.values(doc).find((device) => device && 'Total Load' in device);
  assert.ok(cpu, `no CPU device in ${JSON.stringify(doc)}`);
  const perCore = (what) => Object.keys(cpu).filter((key) => new RegExp(`^Core \\d+ ${what}$`).test(key));
  assert.equal(perCore('Load').length, si.cores, 'one load reading per logical processor');

  const total = doc.Memory['Total Memory'] * 2 ** 30;
  assert.ok(Math.abs(total - si.total) <= 0.01 * si.total, `total memory ${total} against ${si.total}`);

  const clocks = perCore('Clock').map((key) => cpu[key]);
  assert.ok(clocks.length > 0, 'clock readings');
  const mhz = clocks.reduce((a, b) => a + b, 0) / clocks.length;
  if (si.ghz > 0) {
    assert.ok(Math.abs(mhz - si.ghz * 1000) <= 0.1 * si.ghz * 1000, `clock ${mhz} MHz against ${si.ghz} GHz`);
  } else {
    // Without cpufreq, systeminformation's own sources give 0 here.
    t.diagnostic(`systeminformation reports no clock on this machine; ours averages ${mhz} MHz`);
  }

  assert.ok(Math.abs(cpu['Total Load'] - si.load) <= 15, `load ${cpu['Total Load']} against ${si.load}`);
  for (const key of ['Memory', ...Object.keys(doc).filter((name) => /^(Disk|Network) /.test(name))]) {
    assert.ok(doc[key], `${key} has readings`);
  }
  assert.ok(Object.keys(doc).some((name) => name.startsWith('Disk ')), 'a disk');
  assert.ok(Object.keys(doc).some((name) => name.startsWith('Network ')), 'a network interface');
});
