'use strict';
// How the packages find their native binary (load-addon.js, which the build
// copies into senscope and memlens from its one source in
// scripts/package-files/; both copies are checked, and that each is the
// source byte for byte): a build from source in build/Release before the
// shipped prebuilds, and a clear error, saying why, when there is neither.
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

// The copies in the repository these tests run in, or in a staged copy of
// it (a sanitizer build's tree, whose scripts/ links to the repository's).
const repository = path.resolve(packagesDir, '..');
const { copies } = require(path.join(repository, 'scripts', 'package-files'));

describe('the files both packages ship from one source', () => {
  const all = copies(repository);
  test('are copied into both packages', () => {
    assert.deepEqual([...new Set(all.map(({ copy }) => path.basename(path.dirname(copy))))].sort(),
      ['memlens', 'senscope']);
    assert.ok(all.some(({ file }) => file === 'load-addon.js'));
  });
  for (const { file, source, copy } of all) {
    const relative = path.relative(repository, copy).split(path.sep).join('/');
    test(`${relative} is its source, byte for byte`, () => {
      assert.ok(fs.existsSync(copy), `${relative} is missing: run "npm run build" (node scripts/build.js), ` +
        'which copies it from scripts/package-files/');
      assert.ok(fs.readFileSync(copy).equals(fs.readFileSync(source)),
        `${relative} differs from scripts/package-files/${file}: edit the source, not the copy, ` +
        'then run "npm run build" (node scripts/build.js), which copies it into both packages');
    });
  }
});

for (const pkg of ['senscope', 'memlens']) {
  describe(`${pkg}'s loader`, () => {
    const { loadAddon, notFound } = require(path.join(packagesDir, pkg, 'load-addon.js'));

    test('a build from source in build/Release is loaded before the prebuilds', () => {
      const dir = fakePackage(pkg, {
        'build/Release/memlens.node': fs.readFileSync(paths.addon),
        [`prebuilds/${platform}/${pkg}.napi.node`]: 'not a loadable binary',
      });
      assert.equal(typeof loadAddon(dir, pkg).getBuffer, 'function');
    });

    test('with no binary, the error says why: a bundled loader, a damaged install, or a platform not shipped', () => {
      const cases = [
        [path.join(fakePackage(pkg, {}), 'dist'), ['runs from', 'it was bundled', `--external:${pkg}`, '--packages=external']],
        [fakePackage('someone-else', {}), ['outside the', 'it was bundled']],
        [fakePackage(pkg, { 'prebuilds/darwin-arm64/x.napi.node': '' }),
          [`this install lacks its native binary for ${platform}`, `${pkg}.napi.node is missing`, 'Install the package again']],
      ];
      for (const [dir, parts] of cases) {
        fs.mkdirSync(dir, { recursive: true });
        const error = (() => { try { loadAddon(dir, pkg); } catch (e) { return e; } return null; })();
        assert.ok(error, `loading from ${dir} threw`);
        assert.equal(error.code, 'ERR_NATIVE_BINARY_NOT_FOUND');
        for (const part of parts) assert.ok(error.message.includes(part), `message mentions ${part}: ${error.message}`);
      }
      const elsewhere = notFound(fakePackage(pkg, {}), pkg, null, 'darwin-arm64');
      for (const part of ['no native binary for darwin-arm64', 'linux-x64, linux-arm64 and win32-x64 only', 'npm install',
        path.join('build', 'Release')]) {
        assert.ok(elsewhere.message.includes(part), `message mentions ${part}: ${elsewhere.message}`);
      }
    });

    test('a binary that exists but cannot be loaded gives the loader\'s own error', () => {
      const dir = fakePackage(pkg, { [`prebuilds/${platform}/${pkg}.napi.node`]: 'not a loadable binary' });
      assert.throws(() => loadAddon(dir, pkg), (error) => error.code !== 'ERR_NATIVE_BINARY_NOT_FOUND');
    });
  });
}
