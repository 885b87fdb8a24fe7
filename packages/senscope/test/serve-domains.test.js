'use strict';
// The families per domain of /metrics, exactly, for a fixed status document
// that has a device of every domain the libraries name, beside the generic
// families that still carry every reading (and alone carry a vendor's device).
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { renderMetrics } = require('../cli/serve/exposition');
const { QUANTITIES } = require('../cli/serve/page/quantities');
const { debianTool, toolEnv } = require('./support/debian-tools');

const fixtures = path.join(__dirname, 'fixtures', 'serve');
const doc = JSON.parse(fs.readFileSync(path.join(fixtures, 'domains-doc.json'), 'utf8'));
// "Disk vdb" was in an earlier pass and is missing from this one.
const text = renderMetrics({ up: true, doc, seen: ['Disk vdb', ...Object.keys(doc)] });
const families = text.split(/(?=# HELP )/).map((block) => [block.split(' ')[2], block]);
const GENERIC = new Set([...QUANTITIES.map(({ metric }) => metric), 'senscope_flag', 'senscope_value']);

test('the families per domain of a fixed document, exactly', () => {
  const domain = families.filter(([name]) => !GENERIC.has(name) && name !== 'senscope_scrape_duration_seconds')
    .map(([, block]) => block).join('');
  assert.equal(domain, fs.readFileSync(path.join(fixtures, 'domains-metrics.txt'), 'utf8'));
});

test('the generic families keep every reading, and alone carry a device whose name tells no domain', () => {
  const generic = families.filter(([name]) => GENERIC.has(name)).map(([, block]) => block).join('');
  const readings = Object.values(doc).reduce((sum, readings) => sum + Object.keys(readings).length, 0);
  assert.equal(generic.split('\n').filter((line) => line && !line.startsWith('#')).length, readings);
  assert.match(generic, /^senscope_value\{device="Board A",sensor="CPU"\} 1180$/m);
  assert.match(generic, /^senscope_bytes_total\{device="Network eth0",sensor="Bytes Received"\} 1000000$/m);
  const boardLines = text.split('\n').filter((line) => line.includes('Board A'));
  assert.deepEqual(boardLines.map((line) => line.split('{')[0]).sort(),
    ['senscope_device_up', 'senscope_temperature_celsius', 'senscope_value']);
});

test('promtool check metrics accepts the whole exposition, linting only the older senscope_count', (t) => {
  const promtool = debianTool('/usr/bin/promtool', 'prometheus');
  if (promtool.skip) return t.skip(promtool.skip);
  const { status, stdout, stderr } = spawnSync(promtool.file, ['check', 'metrics'],
    { input: text, encoding: 'utf8', timeout: 60000, env: toolEnv() });
  const lint = `${stdout}${stderr}`.split('\n').filter(Boolean);
  assert.deepEqual(lint, ['senscope_count non-histogram and non-summary metrics should not have "_count" suffix']);
  assert.notEqual(status, 0, 'promtool exits non-zero for a lint warning only');
  assert.doesNotMatch(text, /^senscope_battery_\w*_count\b/m);
});

test('a device whose labels or values change from pass to pass is formatted anew', () => {
  const lines = (readings) => renderMetrics({ up: true, doc: { 'nct6775': readings } }).split('\n')
    .filter((line) => line.startsWith('senscope_hwmon_'));
  assert.deepEqual(lines({ 'SYSTIN Temperature': 45 }),
    ['senscope_hwmon_temperature_celsius{chip="nct6775",sensor="SYSTIN Temperature"} 45']);
  assert.deepEqual(lines({ 'SYSTIN Temperature': 46, 'SYSTIN Temperature Alarm': 'Yes' }), [
    'senscope_hwmon_temperature_celsius{chip="nct6775",sensor="SYSTIN Temperature"} 46',
    'senscope_hwmon_alarm{chip="nct6775",sensor="SYSTIN Temperature Alarm"} 1']);
  // A reading that is not a channel's makes the device one of no domain.
  assert.deepEqual(lines({ 'SYSTIN Temperature': 47, CPU: 3 }), []);
});
