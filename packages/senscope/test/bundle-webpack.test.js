'use strict';
// The packages in an app bundled with webpack 5: with the README's
// configuration the packages and their subpaths stay external and the bundle
// reads the stand-in; naming only the packages bundles senscope/testing in,
// which then looks for the stand-in beside the bundle.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { packageDir } = require('./support/paths');
const { examplesOf } = require('./support/doc-examples');
const { bundleApp } = require('./support/bundle-app');

const skip = process.platform === 'win32' && 'webpack runs on the Linux side; the bundle it makes is the same';

// The configuration the README shows, as the module it is.
function readmeConfig(dir) {
  const { steps } = examplesOf(fs.readFileSync(path.join(packageDir, 'README.md'), 'utf8'));
  const block = steps.find((step) => step.kind === 'file' && step.name === 'webpack.config.js');
  assert.ok(block, 'the README shows a webpack.config.js');
  fs.writeFileSync(path.join(dir, 'webpack.config.js'), block.text);
  return require(path.join(dir, 'webpack.config.js'));
}

async function bundleAndRun(dir, config, entry) {
  const webpack = require('webpack');
  const outDir = path.join(dir, 'dist', path.basename(entry, path.extname(entry)));
  const stats = await new Promise((resolve, reject) => {
    webpack({ ...config, context: dir, entry, output: { path: outDir, filename: 'main.js' } },
      (error, result) => (error ? reject(error) : resolve(result)));
  });
  assert.deepEqual(stats.compilation.errors.map(String), []);
  return spawnSync(process.execPath, [path.join(outDir, 'main.js')], { cwd: dir, encoding: 'utf8', timeout: 60000 });
}

test('with the README configuration the packages and their subpaths stay external', { skip }, async () => {
  const dir = bundleApp();
  const config = readmeConfig(dir);
  assert.equal(config.entry, './app.js');
  for (const entry of ['./app.js', './app.mjs']) {
    const { status, stdout, stderr } = await bundleAndRun(dir, config, entry);
    assert.equal(stderr, '', entry);
    assert.equal(status, 0, entry);
    assert.equal(stdout, 'true null 0\n', entry);
  }
});

test('externals naming only the packages bundle the subpath in, which cannot find the stand-in', { skip }, async () => {
  const dir = bundleApp();
  const config = { ...readmeConfig(dir), externalsType: undefined,
    externals: { senscope: 'commonjs senscope', memlens: 'commonjs memlens' } };
  const { status, stdout } = await bundleAndRun(dir, config, './app.js');
  assert.equal(status, 0);
  assert.equal(stdout, 'false no status 0\n');
});
