'use strict';
// How the packages find their native binary (load-addon.js, the same file in
// senscope and memlens; both copies are checked): a build from source in
// build/Release before the shipped prebuilds, and a clear error when this
// platform has neither.
const { test, describe, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const paths = require('./support/paths');

const packagesDir = path.resolve(paths.packageDir, '..');
const platform = `${process.platform}-${process.arch}`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'memlens-loader-'));
after(() => {
  try {
    fs.rmSync(scratch, { recursive: true, force: true });
  } catch (error) {
    // Windows keeps a loaded binary's file open until the process ends.
    if (error.code !== 'EPERM' || process.platform !== 'win32') throw error;
  }
});

// A package folder holding the given files (relative path → contents).
function fakePackage(name, files) {
  const dir = fs.mkdtempSync(path.join(scratch, `${name}-`));
  for (const [file, contents] of Object.entries({ 'package.json': JSON.stringify({ name }), ...files })) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), contents);
  }
  return dir;
}

for (const pkg of ['senscope', 'memlens']) {
  describe(`${pkg}'s loader`, () => {
    const { loadAddon } = require(path.join(packagesDir, pkg, 'load-addon.js'));

    test('a build from source in build/Release is loaded before the prebuilds', () => {
      const dir = fakePackage(pkg, {
        'build/Release/memlens.node': fs.readFileSync(paths.addon),
        [`prebuilds/${platform}/${pkg}.napi.node`]: 'not a loadable binary',
      });
      assert.equal(typeof loadAddon(dir).getBuffer, 'function');
    });

    test('with no binary for this platform, the error names it, the shipped ones and a build', () => {
      const dir = fakePackage(pkg, {
        'prebuilds/darwin-arm64/x.napi.node': '',
        'prebuilds/freebsd-x64/x.napi.node': '',
      });
      const error = (() => { try { loadAddon(dir); } catch (e) { return e; } return null; })();
      assert.ok(error, 'loading threw');
      assert.equal(error.code, 'ERR_NATIVE_BINARY_NOT_FOUND');
      for (const part of [`platform ${process.platform}`, `architecture ${process.arch}`,
        'darwin-arm64 and freebsd-x64', 'npm install', 'from source', path.join(dir, 'build', 'Release')]) {
        assert.ok(error.message.includes(part), `message mentions ${part}: ${error.message}`);
      }
    });

    test('a binary that exists but cannot be loaded gives the loader\'s own error', () => {
      const dir = fakePackage(pkg, { [`prebuilds/${platform}/${pkg}.napi.node`]: 'not a loadable binary' });
      assert.throws(() => loadAddon(dir), (error) => error.code !== 'ERR_NATIVE_BINARY_NOT_FOUND');
    });
  });
}
