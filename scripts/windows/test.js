#!/usr/bin/env node
// Builds both addons for Windows x64 and runs their JavaScript suites in real
// Windows node.exe binaries under wine, then a smoke test under a renamed
// host and the test that the Windows monitoring library follows the machine. Fetches and makes what it needs on first use (see setup.js).
//
//   npm run test:windows
//
// Exits non-zero when the build, any suite or the smoke test fails.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { packages, testFiles } = require('../test-files');
const setup = require('./setup');
const { winPath, runWine, testNodeOptions } = require('./wine');
const { checkImports } = require('./imports');

// Windows Node releases the suites run in (Node 24 does not start under wine 8).
const nodeVersions = ['20.20.2', '22.24.0'];
const renamedHostVersion = '22.24.0';

const { root, cacheDir, log } = setup;
const logDir = path.join(cacheDir, 'logs');

function seconds(since) {
  return `${((Date.now() - since) / 1000).toFixed(1)} s`;
}

// The counts node --test prints at the end, with its "spec" reporter
// ("ℹ pass 3") and its TAP reporter ("# pass 3") alike.
function testCounts(output) {
  const counts = {};
  for (const match of output.matchAll(/^(?:ℹ|#) (tests|pass|fail|cancelled|skipped|todo) (\d+)\s*$/gm)) {
    counts[match[1]] = Number(match[2]);
  }
  return counts;
}

function build() {
  log('building for win32-x64');
  const r = spawnSync(process.execPath, [path.join(root, 'scripts', 'build.js'), '--target', 'win32-x64'],
    { cwd: root, stdio: 'inherit' });
  return r.status === 0;
}

async function runSuite(nodeExe, version, pkg, env, prefix) {
  const files = testFiles(pkg);
  const label = `node ${version}  ${pkg}`;
  if (files.length === 0) return { label, ok: false, detail: 'no test files' };
  log(`${label}: ${files.length} test files`);
  const started = Date.now();
  const result = await runWine(nodeExe, ['--test', '--test-reporter=spec', ...files.map(winPath)], {
    prefix,
    cwd: path.join(root, 'packages', pkg),
    env,
    logFile: path.join(logDir, `node-${version}-${pkg}.log`),
  });
  const c = testCounts(result.output);
  const ok = result.code === 0 && !result.timedOut && c.tests > 0 && c.fail === 0 && !c.cancelled;
  const detail = c.tests === undefined
    ? `no test summary (exit ${result.code}${result.timedOut ? ', timed out' : ''})`
    : `tests ${c.tests}  pass ${c.pass}  fail ${c.fail}  cancelled ${c.cancelled || 0}  skipped ${c.skipped || 0}` +
      `  exit ${result.code}${result.timedOut ? ' (timed out)' : ''}  ${seconds(started)}`;
  return { label, ok, detail };
}

// node.exe copied to host.exe in a folder without node.exe: the addons must
// bind Node-API to whatever executable hosts them.
async function runRenamedHost(nodeExe, version, env, prefix) {
  const label = `host.exe (node ${version})  smoke`;
  const hostDir = path.join(cacheDir, `renamed-host-${version}`);
  const hostExe = path.join(hostDir, 'host.exe');
  fs.mkdirSync(hostDir, { recursive: true });
  if (!fs.existsSync(hostExe) || fs.statSync(hostExe).size !== fs.statSync(nodeExe).size) {
    fs.copyFileSync(nodeExe, hostExe);
  }
  if (fs.readdirSync(hostDir).some((name) => name.toLowerCase() === 'node.exe')) {
    return { label, ok: false, detail: 'node.exe beside host.exe' };
  }
  const started = Date.now();
  const standIn = path.join(root, 'packages', 'senscope', 'prebuilds', 'win32-x64', 'monitors', 'scripted');
  const result = await runWine(hostExe, [
    winPath(path.join(__dirname, 'smoke.js')),
    winPath(path.join(root, 'packages', 'senscope')),
    winPath(path.join(root, 'packages', 'memlens')),
  ], { prefix, cwd: standIn, env, logFile: path.join(logDir, 'renamed-host.log'), timeoutMs: 2 * 60 * 1000 });
  const ok = result.code === 0 && !result.timedOut;
  return { label, ok, detail: `${ok ? 'pass' : 'FAIL'}  exit ${result.code}  ${seconds(started)}` };
}

// The Windows library against this machine: run from Linux, which makes the
// load and the traffic while node.exe reads the library under wine.
function runMachineTest() {
  const label = 'Windows library follows the machine';
  const started = Date.now();
  const file = path.join(root, 'packages', 'senscope', 'test', 'windows', 'machine.test.js');
  const r = spawnSync(process.execPath, ['--test', '--test-reporter=spec', file], { cwd: root, encoding: 'utf8' });
  process.stdout.write(r.stdout);
  const c = testCounts(r.stdout);
  const ok = r.status === 0 && c.fail === 0;
  return { label, ok, detail: `pass ${c.pass}  fail ${c.fail}  skipped ${c.skipped || 0}  ${seconds(started)}` };
}

async function main() {
  const started = Date.now();
  setup.ensureDebianPackages();
  const prefixReady = setup.ensurePrefix();
  const nodeExes = Object.fromEntries(nodeVersions.map((v) => [v, setup.ensureNode(v)]));
  const koffiModules = setup.ensureKoffi();
  const prefix = await prefixReady;
  log(`setup done in ${seconds(started)}`);

  const results = [];
  if (!build()) {
    results.push({ label: 'build win32-x64', ok: false, detail: 'FAIL' });
  } else {
    const imports = checkImports(packages.flatMap((pkg) => ['build', 'prebuilds'].map((dir) => path.join(root, 'packages', pkg, dir, 'win32-x64'))));
    results.push({ label: 'imports of the Windows binaries', ok: imports.ok, detail: imports.detail });
    const env = { NODE_PATH: winPath(koffiModules), ...testNodeOptions() };
    for (const version of nodeVersions) {
      for (const pkg of packages) {
        results.push(await runSuite(nodeExes[version], version, pkg, env, prefix));
      }
    }
    results.push(await runRenamedHost(nodeExes[renamedHostVersion], renamedHostVersion, env, prefix));
    results.push(runMachineTest());
  }

  const failed = results.filter((r) => !r.ok);
  console.log('\n== Windows (wine) summary ==');
  for (const r of results) console.log(`${r.ok ? 'ok  ' : 'FAIL'}  ${r.label}: ${r.detail}`);
  console.log(`(${seconds(started)}; logs in ${logDir})`);
  if (failed.length) {
    console.error(`\nFailed: ${failed.map((r) => r.label.replace(/\s+/g, ' ')).join(', ')}`);
    process.exitCode = 1;
  } else {
    console.log('\nAll Windows tests passed.');
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
