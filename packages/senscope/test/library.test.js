'use strict';
// senscope/library: where the monitoring library the package ships for this
// platform is, a clear reason where there is none, the folder outside an
// Electron asar archive, and that library opened by its file on the main
// thread and in a Worker.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { packageDir } = require('./support/paths');
const { scratchFolder } = require('./support/linux');
const { locateLibrary } = require('../shipped-files');

const checkScript = path.resolve(packageDir, '..', '..', 'scripts', 'pack', 'library-check.cjs');

// A package folder holding the Linux and Windows libraries, as installed.
function fakePackage(root) {
  for (const [tag, kind, file] of [['linux-x64', 'linux', 'Telvano64.so'], ['win32-x64', 'windows', 'Telvano64.dll']]) {
    const lib = path.join(root, 'prebuilds', tag, 'monitors', kind, 'lib');
    fs.mkdirSync(lib, { recursive: true });
    fs.writeFileSync(path.join(lib, file), '');
  }
  return root;
}

test('the library shipped for each platform, or why there is none', () => {
  const pkg = fakePackage(path.join(scratchFolder(), 'senscope'));
  assert.deepEqual(locateLibrary(pkg, 'linux', 'x64'), {
    libraryDir: path.join(pkg, 'prebuilds', 'linux-x64', 'monitors', 'linux'),
    libraryPath: path.join(pkg, 'prebuilds', 'linux-x64', 'monitors', 'linux', 'lib', 'Telvano64.so'),
    missingReason: null,
  });
  assert.equal(locateLibrary(pkg, 'win32', 'x64').libraryPath,
    path.join(pkg, 'prebuilds', 'win32-x64', 'monitors', 'windows', 'lib', 'Telvano64.dll'));
  assert.deepEqual(locateLibrary(pkg, 'darwin', 'arm64'), {
    libraryDir: null,
    libraryPath: null,
    missingReason: 'senscope ships no monitoring library for darwin-arm64, only for linux-x64, linux-arm64 and win32-x64; ' +
      "name a monitoring library's file to init, as in init(0x80040, { library: file })",
  });
  fs.rmSync(path.join(pkg, 'prebuilds', 'linux-x64'), { recursive: true });
  const missing = locateLibrary(pkg, 'linux', 'x64');
  assert.equal(missing.libraryDir, null);
  assert.match(missing.missingReason, /^this install of senscope lacks .*Telvano64\.so, which the package ships for linux-x64/);
});

test('in an Electron app the folder is the one unpacked beside the asar archive', () => {
  const resources = path.join(scratchFolder(), 'resources');
  const inArchive = path.join(resources, 'app.asar', 'node_modules', 'senscope');
  fakePackage(path.join(resources, 'app.asar.unpacked', 'node_modules', 'senscope'));
  assert.equal(locateLibrary(inArchive, 'linux', 'x64').libraryDir,
    path.join(resources, 'app.asar.unpacked', 'node_modules', 'senscope', 'prebuilds', 'linux-x64', 'monitors', 'linux'));
  // Only a path element named app.asar is an archive.
  const lookalike = fakePackage(path.join(scratchFolder(), 'my.app.asar-tools', 'senscope'));
  assert.equal(locateLibrary(lookalike, 'linux', 'x64').libraryDir.startsWith(lookalike), true);
});

const library = require('../library');
test('the library this tree ships opens by its file, on the main thread and in a Worker', {
  skip: library.libraryDir === null && `no monitoring library is built for this platform here (${library.missingReason})`,
}, () => {
  const { status, stdout, stderr } = spawnSync(process.execPath, [checkScript],
    { cwd: scratchFolder(), encoding: 'utf8', timeout: 120000 });
  assert.equal(status, 0, `${stdout}${stderr}`);
  assert.match(stdout, /^main thread: init true, [1-9]\d* devices/m);
  assert.match(stdout, /^Worker: init true, [1-9]\d* devices$/m);
});
