'use strict';
// The package imported in Deno: with the flags the README gives it loads and
// reads the stand-in; without them the error names every flag it needs.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { fetchedDeno, denoEnv } = require('../../../scripts/hosts/provision');
const { bundleApp } = require('./support/bundle-app');

const deno = process.platform === 'linux' ? fetchedDeno() : null;
// The sanitizer runs preload their runtimes into every child: they would
// instrument Deno itself, whose own threads they then report.
const sanitized = /lib[at]san/.test(process.env.LD_PRELOAD || '');
const skip = process.platform !== 'linux' ? 'Deno runs on the Linux side'
  : sanitized ? 'a sanitizer runtime is preloaded, which would instrument Deno itself'
    : !deno && 'no Deno fetched yet (npm run test:hosts fetches it into .cache/hosts)';
const FLAGS = ['--allow-env', '--allow-read', '--allow-ffi'];

function runDeno(dir, flags) {
  // The app's folder resolves node-gyp-build as an install would.
  const dependency = path.join(dir, 'node_modules', 'node-gyp-build');
  if (!fs.existsSync(dependency)) fs.symlinkSync(path.dirname(require.resolve('node-gyp-build/package.json')), dependency, 'dir');
  return spawnSync(deno, ['run', ...flags, 'app.mjs'], { cwd: dir, env: { ...process.env, ...denoEnv() }, encoding: 'utf8', timeout: 120000 });
}

test('in Deno: the README flags load the package; a missing one gets an error naming all three', { skip }, () => {
  const dir = bundleApp();
  const allowed = runDeno(dir, FLAGS);
  assert.equal(allowed.status, 0, allowed.stderr);
  assert.equal(allowed.stdout, 'true null 0\n');
  for (const flags of [['--allow-read'], ['--allow-read', '--allow-env'], ['--allow-read', '--allow-ffi']]) {
    const refused = runDeno(dir, flags);
    assert.notEqual(refused.status, 0, flags.join(' '));
    assert.match(refused.stderr, /this package's loader was refused a permission it needs \(Requires \w+ access/, flags.join(' '));
    assert.match(refused.stderr, /in Deno, run the app with --allow-env --allow-read --allow-ffi/, flags.join(' '));
    assert.doesNotMatch(refused.stderr, /bundled/, flags.join(' '));
  }
});
