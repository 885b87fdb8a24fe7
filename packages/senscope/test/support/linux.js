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

// A scratch copy of a fixture tree, which a test may change; removed at exit.
function copyTree(name) {
  const target = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-tree-'));
  fs.cpSync(path.join(fixturesDir, name), target, { recursive: true });
  process.on('exit', () => fs.rmSync(target, { recursive: true, force: true }));
  return target;
}

module.exports = { linuxLibraryDir, fixturesDir, cliScript, hostArgs, linuxOnly, copyTree };
