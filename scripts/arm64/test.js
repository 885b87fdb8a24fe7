#!/usr/bin/env node
// Cross-builds for linux-arm64 and runs the arm64 test files of both
// packages (./suites.js) in a real arm64 Node 22 under qemu-user:
//
//   npm run test:arm64
//
// Installs what is missing first (./setup.js). Checks that every file the
// arm64 build ships is an AArch64 ELF. Logs go to .cache/logs/arm64/.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const setup = require('./setup');
const { emulatedTestFiles } = require('./suites');
const { commandLine, readResult } = require('../hosts/runners');
const { checkMachines } = require('./elf');

const root = setup.root;
const packages = ['senscope', 'memlens'];
const nodeMajor = 22;
const logDir = path.join(root, '.cache', 'logs', 'arm64');

// Runs one package's arm64 test files; resolves { output, code, logFile }.
function runSuite(node, pkg, { env = {}, timeoutMs = 10 * 60 * 1000 } = {}) {
  fs.mkdirSync(logDir, { recursive: true });
  const logFile = path.join(logDir, `node-${nodeMajor}-${pkg}.log`);
  const run = setup.emulated(node, commandLine('node', emulatedTestFiles(pkg)));
  return new Promise((resolve) => {
    const out = fs.openSync(logFile, 'w');
    const child = spawn(run.command, run.args, {
      cwd: path.join(root, 'packages', pkg),
      env: { ...process.env, ...env, ...run.env, NODE_PATH: setup.ensureKoffi() },
      stdio: ['ignore', out, out],
    });
    fs.closeSync(out);
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ output: fs.readFileSync(logFile, 'utf8'), code, logFile });
    });
  });
}

// Everything the runs need: the tools, the build and an arm64 Node.
function prepare() {
  setup.ensureDebianPackages();
  setup.log('building for linux-arm64');
  const build = spawnSync(process.execPath, [path.join(root, 'scripts', 'build.js'), '--target', 'linux-arm64'],
    { cwd: root, stdio: ['ignore', 'ignore', 'inherit'] });
  if (build.status !== 0) throw new Error('the linux-arm64 build failed');
  const machines = checkMachines(packages.flatMap((pkg) =>
    ['prebuilds', 'build'].map((dir) => path.join(root, 'packages', pkg, dir, 'linux-arm64'))), 'arm64');
  if (!machines.ok) throw new Error(`linux-arm64 binaries: ${machines.detail}`);
  setup.log(`linux-arm64 binaries: ${machines.detail}`);
  return { node: setup.ensureNode(nodeMajor) };
}

async function main() {
  const started = Date.now();
  const { node } = prepare();
  let failed = 0;
  for (const pkg of packages) {
    const run = await runSuite(node, pkg);
    const counts = readResult('node', run.output, run.code);
    failed += counts.failed + (run.code === 0 ? 0 : 1);
    console.log(`arm64 Node ${setup.nodeVersion(node)} under qemu, ${pkg}: ${counts.passed} passed, ${counts.failed} failed, ` +
      `${counts.skipped} skipped${counts.note ? ` (${counts.note})` : ''}  [${path.relative(root, run.logFile)}]`);
  }
  setup.log(`${((Date.now() - started) / 1000).toFixed(0)} s`);
  if (failed) process.exitCode = 1;
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error && error.stack ? error.stack : error);
    process.exitCode = 1;
  });
}

module.exports = { prepare, runSuite, nodeMajor, nodeVersion: setup.nodeVersion };
