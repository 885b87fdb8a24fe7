'use strict';
// The packages in an app bundled with esbuild: bundled in, each loader fails
// with its own error saying what to do; kept external, as the README's
// Bundlers section says, the bundle runs and reads the stand-in.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const path = require('path');
const { bundleApp } = require('./support/bundle-app');

const skip = process.platform === 'win32'
  && 'npm installs the esbuild binary of the machine that ran it (Linux), not the one for Windows node.exe';

function bundleAndRun(dir, options) {
  const esbuild = require('esbuild');
  const entry = options.format === 'esm' ? 'app.mjs' : 'app.js';
  const outfile = path.join(dir, 'dist', entry);
  const result = esbuild.buildSync({ entryPoints: [path.join(dir, entry)], bundle: true, platform: 'node',
    outfile, logLevel: 'silent', ...options });
  assert.deepEqual(result.errors, []);
  return spawnSync(process.execPath, [outfile], { cwd: dir, encoding: 'utf8', timeout: 60000 });
}

test('bundled in: the loader fails with its own error, which says to keep the package external', { skip }, () => {
  const dir = bundleApp();
  const cjs = bundleAndRun(dir, { format: 'cjs' });
  assert.notEqual(cjs.status, 0);
  assert.match(cjs.stderr, /senscope: cannot find its native binary, because its loader runs from .*dist, outside the senscope package folder: it was bundled/);
  assert.match(cjs.stderr, /--external:senscope or --packages=external/);
  assert.doesNotMatch(cjs.stderr, /Cannot find module/);

  // Bun lets an ES module require Node's modules: there the loader gets as
  // far as the CommonJS bundle's.
  const esm = bundleAndRun(dir, { format: 'esm' });
  assert.notEqual(esm.status, 0);
  assert.match(esm.stderr, process.versions.bun ? /senscope: cannot find its native binary, .*it was bundled/
    : /this package's loader cannot require Node's own modules here \(Dynamic require of "fs" is not supported\): it was bundled into an ES module/);
});

test('kept external, the bundle loads both packages from node_modules and reads the stand-in', { skip }, () => {
  const dir = bundleApp();
  for (const options of [{ format: 'cjs', external: ['senscope', 'memlens'] }, { format: 'esm', packages: 'external' }]) {
    const { status, stdout, stderr } = bundleAndRun(dir, options);
    assert.equal(stderr, '', JSON.stringify(options));
    assert.equal(status, 0);
    assert.equal(stdout, 'true null 0\n');
  }
});
