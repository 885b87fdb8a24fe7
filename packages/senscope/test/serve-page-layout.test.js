'use strict';
// What the page makes of a document, without a browser: rates in the unit
// that suits them, sections, natural order, the per-core grid and the
// figures at a glance.
const test = require('node:test');
const assert = require('node:assert/strict');
const { quantityOf, shownValue } = require('../cli/serve/page/quantities');
const { arrange, summaryOf } = require('../cli/serve/page/sections');

test('rates are shown in B/s, kB/s, MB/s or GB/s', () => {
  const rate = quantityOf('Read Rate', 0);
  for (const [value, shown] of [[0, '0 B/s'], [0.0004, '400 B/s'], [0.002, '2.0 kB/s'], [0.9994, '999.4 kB/s'],
    [2.5, '2.50 MB/s'], [1500, '1.50 GB/s'], [-0.003, '-3.0 kB/s'], [null, 'n/a MB/s']]) {
    assert.equal(shownValue(rate, value).join(' '), shown, String(value));
  }
});

test('sections, natural order and the per-core grid', () => {
  const { sections } = arrange({
    'Disk sda10': { 'Read Rate': 1 },
    'Disk sda2': { 'Write Rate': 1, 'Read Rate': 2 },
    CPU: { 'Core 10 Load': 1, 'Core 2 Load': 2, 'Core 2 Clock': 3000, 'Core 10 Clock': 3000, 'Total Load': 5,
      'Core 2 Busy Time': 9 },
    'One core': { 'Core 0 Load': 7 },
    nct6775: { 'Vcore Voltage Alarm': 'Yes', 'Vcore Voltage': 1.1, 'Fan CPU': 900, CPU: 4, 'Fan 2 Fault': 'No' },
    Memory: { 'Memory Load': 30 },
    'Battery BAT0': { Voltage: 12.6 },
    'Filesystem /': { 'Used Space Level': 40 },
    'AMD Radeon RX 6900 XT': { 'GPU Load': 12, 'Edge Temperature': 48, Fan: 1450 },
    empty: null,
  });
  const layout = Object.fromEntries(sections.map(({ id, devices }) => [id, devices.map(({ device, rows, cores }) =>
    [device, rows.map((row) => row.sensor), cores && cores.map(({ core, rows: cell }) => [core, cell.map((r) => r.sensor)])])]));
  assert.deepEqual(layout, {
    processors: [['CPU', ['Core 2 Busy Time', 'Total Load'], [[2, ['Core 2 Clock', 'Core 2 Load']], [10, ['Core 10 Clock', 'Core 10 Load']]]]],
    disks: [['Disk sda2', ['Read Rate', 'Write Rate'], null], ['Disk sda10', ['Read Rate'], null]],
    memory: [['Memory', ['Memory Load'], null]],
    fans: [['nct6775', ['Fan 2 Fault', 'Fan CPU'], null]],
    power: [['nct6775', ['Vcore Voltage', 'Vcore Voltage Alarm'], null]],
    batteries: [['Battery BAT0', ['Voltage'], null]],
    filesystems: [['Filesystem /', ['Used Space Level'], null]],
    // A card's temperature and fan stay with the card.
    gpus: [['AMD Radeon RX 6900 XT', ['Edge Temperature', 'Fan', 'GPU Load'], null]],
    other: [['empty', [], null], ['nct6775', ['CPU'], null], ['One core', ['Core 0 Load'], null]],
  });
});

test('the figures at a glance', () => {
  assert.deepEqual(summaryOf({
    'CPU 0': { 'Core 0 Load': 10, 'Core 1 Load': 30, 'Total Load': 20 },
    'CPU 1': { 'Core 0 Load': 50, 'Core 1 Load': 70, 'Total Load': 60 },
    'GPU': { 'Total Load': 99, 'Hot Spot Temperature': 70 },
    board: { 'CPU Temperature': 71.5, 'Temperature 2': null },
    'Disk a': { 'Read Rate': 1, 'Write Rate': 2 },
    'Disk b': { 'Read Rate': 0.5, 'Write Rate': null },
    'Network eth0': { 'Receive Rate': 3 },
  }), {
    cpu: 40,
    memory: null,
    hottest: { device: 'board', sensor: 'CPU Temperature', value: 71.5 },
    disk: [1.5, 2],
    network: [3, 0],
  });
  assert.deepEqual(summaryOf(null), { cpu: null, memory: null, hottest: null, disk: null, network: null });
});
