'use strict';
// senscope/units: the unit and quantity of a reading from its label, and the
// label patterns of our own libraries, checked against every label the Linux
// library gives on the fake machine trees.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const path = require('path');
const { unitOf, quantityOf, QUANTITY_UNITS, LABEL_PATTERNS } = require('senscope/units');
const { linuxLibraryDir, fixturesDir, cliScript, hostArgs, linuxOnly } = require('./support/linux');

test('the unit and quantity of a label, by its last quantity word', () => {
  const cases = [
    // label, value, unit, quantity
    ['Core 3 Load', 2.5, '%', 'Load'],
    ['SYSTIN Temperature 2', 41, '°C', 'Temperature'],
    ['Fan CPU', 1180, 'RPM', 'Fan'],
    ['Used Memory', 1.5, 'GiB', 'Memory'],
    ['Total Swap', 2, 'GiB', 'Swap'],
    ['Receive Rate', 0.1, 'MB/s', 'Rate'],
    ['Remaining Energy', 40, 'Wh', 'Energy'],
    ['Vcore Voltage Alarm', 'No', '', 'Flag'],
    ['Vcore Voltage Alarm', undefined, 'V', 'Voltage'],
    ['CPU', 50, '', null],
    ['', 0, '', null],
  ];
  for (const [label, value, unit, quantity] of cases) {
    assert.deepEqual([unitOf(label, value), quantityOf(label, value)], [unit, quantity], label);
  }
  assert.equal(QUANTITY_UNITS.Temperature, '°C');
  for (const bad of [undefined, 5, null]) {
    assert.throws(() => unitOf(bad), TypeError);
    assert.throws(() => quantityOf(bad), TypeError);
  }
});

const machineLabels = (tree) => {
  const { status, stdout, stderr } = spawnSync(process.execPath,
    [...hostArgs, cliScript, 'status', '--json', '--interval', '50', '--library', linuxLibraryDir],
    { env: { ...process.env, SENSCOPE_ROOT: path.join(fixturesDir, tree) }, encoding: 'utf8', timeout: 60000 });
  assert.equal(status, 0, stderr);
  return Object.values(JSON.parse(stdout)).flatMap((readings) => Object.entries(readings ?? {}));
};

test('every label the Linux library gives matches a pattern that tells its quantity and unit', linuxOnly, () => {
  const labels = [...machineLabels('linux-machine'), ...machineLabels('linux-machine-later')];
  assert.ok(labels.length > 30, `the fake machines give many readings (${labels.length})`);
  for (const [label, value] of labels) {
    const found = LABEL_PATTERNS.find(({ pattern }) => pattern.test(label));
    assert.ok(found, `no pattern for "${label}"`);
    assert.equal(found.quantity, quantityOf(label, value), label);
    assert.equal(found.unit, unitOf(label, value), label);
  }
});
