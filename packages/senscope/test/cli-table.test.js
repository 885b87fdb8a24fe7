'use strict';
// The command's table, rendered from status documents: reading order, units,
// the per-core grid, control characters made visible, marks of changed
// values, --device, and the fit to a screen.
const test = require('node:test');
const assert = require('node:assert/strict');
const { renderTable, shownValues } = require('../cli/table');
const { visibleLines } = require('../cli/visible');
const { textWidth } = require('../cli/text-width');

const plain = { bold: (text) => text, dim: (text) => text, yellow: (text) => text };
const coloured = require('../cli/style').stylesFor({ isTTY: true }, {});
const render = (doc, options = {}) => renderTable(doc, { colors: plain, ...options });

function cpu(cores, load, clock = () => 2445) {
  const readings = { 'Total Load': 12.5 };
  for (let i = 0; i < cores; i++) {
    readings[`Core ${i} Load`] = load(i);
    readings[`Core ${i} Clock`] = clock(i);
  }
  return readings;
}

test('memory rows run Total, Used, Available, Load, in GiB; totals lead a device', () => {
  const doc = {
    Memory: { 'Available Memory': 4, 'Available Swap': 1, 'Memory Load': 75, 'Swap Load': 50,
      'Total Memory': 16, 'Total Swap': 2, 'Used Memory': 12, 'Used Swap': 1 },
  };
  assert.equal(render(doc), [
    'Memory',
    '  Total Memory      16.00  GiB',
    '  Used Memory       12.00  GiB',
    '  Available Memory   4.00  GiB',
    '  Memory Load        75.0  %',
    '  Total Swap         2.00  GiB',
    '  Used Swap          1.00  GiB',
    '  Available Swap     1.00  GiB',
    '  Swap Load          50.0  %',
    ''].join('\n'));
});

test('per-core readings: equal ones once with their cores, others in a grid led by the first core of each line', () => {
  const doc = { 'Some CPU': cpu(15, (i) => (i === 2 ? 100 : i)) };
  assert.equal(render(doc, { screen: { columns: 80 } }), [
    'Some CPU',
    '  Total Load       12.5  %',
    '  Core 0-14 Clock  2445  MHz',
    '  Core Load %   0:   0.0   1.0 100.0   3.0   4.0   5.0   6.0   7.0   8.0   9.0',
    '               10:  10.0  11.0  12.0  13.0  14.0',
    ''].join('\n'));
  // A narrower screen takes fewer cores to a line; a missing core is a "-".
  const gaps = { 'Some CPU': { 'Core 0 Load': 1, 'Core 1 Load': 2, 'Core 3 Load': 3, 'Core 0 Clock': 2000, 'Core 3 Clock': 2000 } };
  assert.equal(render(gaps, { screen: { columns: 30 } }), [
    'Some CPU',
    '  Core 0,3 Clock  2000  MHz',
    '  Core Load %  0: 1.0 2.0',
    '               2:   - 3.0',
    ''].join('\n'));
  for (const line of render({ 'Some CPU': cpu(64, (i) => i) }, { screen: { columns: 80 } }).split('\n')) {
    assert.ok(textWidth(line) <= 80, line);
  }
  // Numbers that are mostly gaps, or written with leading zeros, stay rows of their own.
  const odd = { Odd: { 'Core 0 Load': 1, 'Core 4000000 Load': 2, 'Core 1 Clock': 5, 'Core 01 Clock': 6 } };
  assert.equal(render(odd), ['Odd', '  Core 0 Load        1.0  %', '  Core 1 Clock         5  MHz',
    '  Core 01 Clock        6  MHz', '  Core 4000000 Load  2.0  %', ''].join('\n'));
});

test('control characters in names, labels and details are shown escaped; the JSON is not touched', () => {
  const doc = { 'Evil\x1b]0;title\x07 chip': { '\x1b[31mred\x07\x01 Voltage': 1.2, 'Tab\there\x9b Fan': 900 } };
  const table = render(doc);
  assert.equal(table, [
    'Evil\\x1b]0;title\\x07 chip',
    '  \\x1b[31mred\\x07\\x01 Voltage  1.200  V',
    '  Tab\\x09here\\x9b Fan            900  RPM',
    ''].join('\n'));
  assert.doesNotMatch(table, /[\x00-\x09\x0b-\x1f\x7f-\x9f]/);
  assert.equal(visibleLines('Kernel\x1b[2J: 6.1\n\tcpu\r\n'), 'Kernel\\x1b[2J: 6.1\n\tcpu\\x0d\n');
});

test('watch marks the values whose text changed, in rows and grid cells, in colour when colour is on', () => {
  const before = { Board: { 'Fan CPU': 1180, 'Temperature 1': 41.5 }, 'Some CPU': cpu(4, () => 5) };
  const after = { Board: { 'Fan CPU': 1180, 'Temperature 1': 42.5 }, 'Some CPU': cpu(4, (i) => (i === 3 ? 9 : 5)) };
  const table = renderTable(after, { colors: coloured, previous: shownValues(before) });
  assert.match(table, /^\x1b\[1mBoard\x1b\[22m\n {2}Fan CPU {8}1180 {2}RPM\n\* Temperature 1 {2}\x1b\[33m42\.5\x1b\[39m {2}°C$/m);
  assert.match(table, /^ {2}Core Load % {2}0: 5\.0 5\.0 5\.0\*\x1b\[33m9\.0\x1b\[39m$/m);
  // The first table of a watch has nothing to compare with: no marks.
  assert.doesNotMatch(renderTable(after, { colors: plain, previous: new Map() }), /\*/);
});

test('--device picks devices by part of their name, in any case', () => {
  const doc = { 'Disk sda': { Busy: 1 }, Memory: { 'Total Memory': 16 }, 'Network eth0': { 'Send Rate': 0 } };
  assert.equal(render(doc, { devices: ['memory', 'ETH'] }),
    'Memory\n  Total Memory  16.00  GiB\n\nNetwork eth0\n  Send Rate  0  B/s\n');
  assert.equal(render(doc, { devices: ['gpu'] }), 'No device matches "gpu".\n');
  assert.equal(render(null), 'No devices reported.\n');
});

test('a table taller than the screen puts the narrow devices side by side, in as few columns as fit', () => {
  const doc = {};
  for (const name of ['A', 'B', 'C', 'D', 'E', 'F']) doc[`Disk ${name}`] = { Busy: 1, 'Read Rate': 1, 'Write Rate': 1 };
  doc['Some CPU'] = cpu(8, (i) => i);
  const tall = render(doc, { screen: { columns: 80 } }).trimEnd().split('\n');
  assert.equal(tall.length, 4 + 1 + 6 * 4 + 5);
  const fitted = render(doc, { screen: { columns: 80, rows: 16 } }).trimEnd().split('\n');
  assert.ok(fitted.length <= 16, fitted.join('\n'));
  assert.match(fitted[0], /^Some CPU$/, 'the grid keeps the full width, on top');
  assert.match(fitted[5], /^Disk A {2,}Disk C {2,}Disk E$/, fitted.join('\n'));
  for (const name of Object.keys(doc)) assert.ok(fitted.some((line) => line.includes(name)), name);
});

test('the unit of a label: the last quantity word, limits and numbers passed over, totals in bytes and seconds', () => {
  const { unitOf } = require('../cli/units');
  for (const [label, unit] of [
    ['SYSTIN Temperature Crit', '°C'], ['Vcore Voltage Min Hyst', 'V'], ['Fan CPU Min', 'RPM'],
    ['1 Minute Load Average', ''], ['15 Minute Load Average', ''], ['Uptime', 'h'], ['Time to Empty', 'h'],
    ['Time to Full', 'h'], ['Health', '%'], ['Cycle Count', ''], ['Used Space', 'GB'], ['Space Load', '%'],
    ['CPU Quota', 'cores'], ['Memory Limit', 'GiB'], ['Package 0 Power', 'W'], ['Package 0 DRAM Energy', 'Wh'],
    ['Bytes Received', 'B'], ['Bytes Written', 'B'], ['Core 12 Busy Time', 's'], ['Total Time', 's'], ['Busy', '%'],
    ['Read Rate', 'MB/s'], ['Core 3 Load', '%'], ['Online', ''],
  ]) {
    assert.equal(unitOf(label), unit, label);
  }
});

test('values are shown in their unit, and a value that rounds to zero has no minus sign', () => {
  const { formatValue } = require('../cli/units');
  for (const [value, unit, shown] of [
    [-0.001, '°C', ['0.0', '°C']], [-0.04, '%', ['0.0', '%']], [-1.25, 'V', ['-1.250', 'V']],
    [-0.0000001, 'MB/s', ['0', 'B/s']], [0.0025, 'MB/s', ['2.5', 'kB/s']], [1.5, 'Ah', ['1.500', 'Ah']],
    [-0.0001, '', ['0', '']], ['Yes', '', ['Yes', '']], [null, '°C', ['n/a', '°C']],
    [0, 'B', ['0', 'B']], [999, 'B', ['999', 'B']], [1024000, 'B', ['1.02', 'MB']], [8e9 + 500, 'B', ['8.00', 'GB']],
    [3.2e13, 'B', ['32.00', 'TB']], [100.5, 's', ['100.50', 's']],
  ]) {
    assert.deepEqual(formatValue(value, unit), shown, `${value} ${unit}`);
  }
});
