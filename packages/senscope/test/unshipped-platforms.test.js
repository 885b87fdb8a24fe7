'use strict';
// What the package says on a platform it ships nothing for: 32-bit and arm64
// Windows are told that Windows has x64 binaries only (never a Linux folder
// or Linux build tools), 32-bit Linux that it needs a 64-bit system. The
// loader (the same file in both packages), senscope/library and the
// command's library lookup each say so; the lookup is run in a child whose
// process.platform and process.arch are those of the platform.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const path = require('path');

const packageDir = path.resolve(__dirname, '..');
const packagesDir = path.resolve(packageDir, '..');
const { locateLibrary } = require('../shipped-files');

const windowsSays = { includes: ['x64 binaries only', 'prebuilds/win32-x64', 'x64 Node'], excludes: [/linux/i, /cmake|make|nlohmann|npm install/] };
const cases = [
  ['win32', 'ia32', windowsSays],
  ['win32', 'arm64', windowsSays],
  ['linux', 'arm', { includes: ['needs a 64-bit system', '64-bit Raspberry Pi OS', 'linux-arm64'], excludes: [/cmake|npm install/] }],
  ['linux', 'ia32', { includes: ['needs a 64-bit system'], excludes: [/cmake|npm install/] }],
];

function check(message, { includes, excludes }) {
  for (const part of includes) assert.ok(message.includes(part), `says ${part}: ${message}`);
  for (const pattern of excludes) assert.doesNotMatch(message, pattern);
}

test('the loader of each package names what is shipped, and nothing to build, on unshipped 32-bit and Windows platforms', () => {
  for (const pkg of ['senscope', 'memlens']) {
    const { notFound } = require(path.join(packagesDir, pkg, 'load-addon.js'));
    for (const [platform, arch, says] of cases) {
      const error = notFound(path.join(packagesDir, pkg), pkg, null, `${platform}-${arch}`);
      assert.equal(error.code, 'ERR_NATIVE_BINARY_NOT_FOUND');
      assert.ok(error.message.startsWith(`${pkg}: no native binary for ${platform}-${arch}: `), error.message);
      // The package folder is named only where a file would go; here none does.
      check(error.message.replace(path.join(packagesDir, pkg), '<package>'), says);
    }
  }
});

test('senscope/library ships for linux-arm64 and, for Windows, for x64 alone', () => {
  const arm64 = locateLibrary(packageDir, 'linux', 'arm64');
  assert.ok(arm64.libraryPath === path.join(packageDir, 'prebuilds', 'linux-arm64', 'monitors', 'linux', 'lib', 'Telvano64.so')
    || /lacks .*linux-arm64.*Telvano64\.so, which the package ships for linux-arm64/.test(arm64.missingReason), JSON.stringify(arm64));
  for (const arch of ['ia32', 'arm64']) {
    const { libraryPath, missingReason } = locateLibrary(packageDir, 'win32', arch);
    assert.equal(libraryPath, null);
    assert.match(missingReason, new RegExp(`^senscope ships no monitoring library for win32-${arch}: for Windows it ships the x64 one only`));
    assert.doesNotMatch(missingReason, /linux/i);
  }
});

test('the command\'s library lookup, run as each such platform, names no Linux folder for Windows', () => {
  // The last two arguments: Deno puts the evaluated script's name before them.
  const script = `const [platform, arch] = process.argv.slice(-2);
    Object.defineProperty(process, 'platform', { value: platform });
    Object.defineProperty(process, 'arch', { value: arch });
    try { require(${JSON.stringify(path.join(packageDir, 'cli', 'library-location.js'))}).locateLibrary({ environment: '' }); }
    catch (error) { process.stdout.write(error.message); }`;
  for (const [platform, arch] of cases) {
    const { status, stdout, stderr } = spawnSync(process.execPath, ['-e', script, platform, arch], { encoding: 'utf8' });
    assert.equal(status, 0, stderr);
    assert.ok(stdout.startsWith(`no monitoring library found: senscope ships no monitoring library for ${platform}-${arch}`), stdout);
    assert.match(stdout, /name one with --library or SENSCOPE_LIBRARY$/);
    if (platform === 'win32') {
      assert.match(stdout, /for Windows it ships the x64 one only/);
      assert.doesNotMatch(stdout, /linux/i);
    }
  }
});
