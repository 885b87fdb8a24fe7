'use strict';
// Thousands of views of one address, made and collected with forced garbage
// collections in between, in a child process so that an abort shows as a
// failed test. MEMLENS_EXTRA_NODE names another Node.js binary (Node 18, for
// instance) that runs the same child as well.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { spawnSync } = require('child_process');

const paths = require('./support/paths');

const child = path.join(__dirname, 'support', 'stress_child.js');
const hosts = [['this Node.js', process.execPath]];
if (process.env.MEMLENS_EXTRA_NODE) hosts.push([process.env.MEMLENS_EXTRA_NODE, process.env.MEMLENS_EXTRA_NODE]);

for (const [name, executable] of hosts) {
  test(`many views over one address survive forced collections on ${name}`, () => {
    const run = spawnSync(executable, ['--expose-gc', child, paths.packageDir], { encoding: 'utf8' });
    assert.ifError(run.error);
    const details = `signal ${run.signal}, stderr:\n${run.stderr}`;
    assert.equal(run.signal, null, details);
    assert.equal(run.status, 0, details);
    assert.deepEqual(JSON.parse(run.stdout.trim().split('\n').pop()), { views: 2 + 40 * 1000 * 3 });
  });
}
