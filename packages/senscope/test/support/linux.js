'use strict';
// The Linux monitoring library and its fake sysfs/procfs trees, for tests.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { packageDir } = require('./paths');

const linuxLibraryDir = path.join(packageDir, 'build', `${process.platform}-${process.arch}`, 'monitors', 'linux');
const fixturesDir = path.join(__dirname, '..', 'fixtures');
const cliScript = path.join(packageDir, 'bin', 'senscope.js');

// What the host needs before a script name when a test starts it outside
// child_process (which adds these itself in Deno).
const hostArgs = process.versions.deno ? ['run', '--allow-all', '--unstable-detect-cjs'] : [];

// Tests that load the Linux library skip elsewhere, saying why.
const linuxOnly = process.platform === 'win32'
  ? { skip: 'the Linux monitoring library is not built for Windows' }
  : {};

// Scratch folders, all removed when the test process exits.
const scratchFolders = [];
process.on('exit', () => {
  for (const folder of scratchFolders) fs.rmSync(folder, { recursive: true, force: true });
});
function scratchFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-test-'));
  scratchFolders.push(folder);
  return folder;
}

// A scratch copy of a fixture tree, which a test may change.
function copyTree(name) {
  const target = scratchFolder();
  fs.cpSync(path.join(fixturesDir, name), target, { recursive: true });
  return target;
}

module.exports = { linuxLibraryDir, fixturesDir, cliScript, hostArgs, linuxOnly, scratchFolder, copyTree };
