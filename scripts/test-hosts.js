#!/usr/bin/env node
// Runs the complete JavaScript suites of both packages in every host the
// packages support, and prints a matrix host × package → passed, failed,
// skipped:
//
//   npm run test:hosts               the matrix, then the skipped cases
//   npm run test:hosts -- --json     the matrix as a JSON array of
//                                    { host, version, package, passed, failed, skipped }
//
// Hosts: Node 18, 20, 22, 24 and 26, Bun and Deno on Linux (from the npm
// registry, kept in .cache/hosts), and Windows node.exe 20 and 22 under wine
// against the Windows build (kept in .cache/windows), and an arm64 Node 22
// under qemu-user against the linux-arm64 build (kept in .cache/arm64), which
// runs the test files that prove that build (scripts/arm64/suites.js). Every
// other host runs every *.test.js file of a package's test/ folder. Tests start their child processes with
// process.execPath, which is the host under test in each of them.
//
// Exits non-zero when any test fails in any host.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { root, packages, testFiles } = require('./test-files');
const { missingCopies } = require('./package-files');
const provision = require('./hosts/provision');
const { commandLine, readResult } = require('./hosts/runners');
const windows = require('./windows/setup');
const { winPath, runWine, testNodeOptions } = require('./windows/wine');
const arm64 = require('./arm64/test');

const json = process.argv.includes('--json');
const logDir = path.join(root, '.cache', 'logs', 'hosts');
// Linux hosts run this many at a time, beside the one wine lane: the suites
// start child processes of their own, and the machine is shared.
const linuxLanes = Number(process.env.HOST_LANES || 2);
const windowsNodeVersions = ['20.20.2', '22.24.0'];
// A guard against a suite that hangs: on a two-core machine the larger
// suites take about five minutes.
const runTimeoutMs = 15 * 60 * 1000;

// Progress goes to stderr, so that --json leaves stdout to the JSON.
const say = (message) => process.stderr.write(`[hosts] ${message}\n`);

const linuxHosts = [
  ...[18, 20, 22, 24, 26].map((major) => ({ host: 'node', kind: 'node', binary: () => provision.linuxNode(major) })),
  { host: 'bun', kind: 'bun', binary: provision.bun },
  { host: 'deno', kind: 'deno', binary: provision.deno, env: provision.denoEnv() },
];

function runLinux(entry, pkg) {
  const files = testFiles(pkg);
  const logFile = path.join(logDir, `${entry.host}-${entry.version}-${pkg}.log`);
  return new Promise((resolve) => {
    const out = fs.openSync(logFile, 'w');
    const child = spawn(entry.path, commandLine(entry.kind, files), {
      cwd: path.join(root, 'packages', pkg),
      env: { ...process.env, ...entry.env },
      stdio: ['ignore', out, out],
    });
    fs.closeSync(out);
    const timer = setTimeout(() => child.kill('SIGKILL'), runTimeoutMs);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ output: fs.readFileSync(logFile, 'utf8'), code, logFile });
    });
  });
}

async function runWindows(entry, pkg, context) {
  const logFile = path.join(logDir, `node-win32-${entry.version}-${pkg}.log`);
  const result = await runWine(entry.path, commandLine('node', testFiles(pkg).map(winPath)), {
    prefix: context.prefix,
    cwd: path.join(root, 'packages', pkg),
    env: { NODE_PATH: winPath(context.koffiModules), ...testNodeOptions() },
    logFile,
    echo: null,
    timeoutMs: runTimeoutMs,
  });
  return { output: result.output, code: result.timedOut ? null : result.code, logFile };
}

// Runs `jobs` (functions returning promises) at most `lanes` at a time.
async function inLanes(jobs, lanes) {
  const results = new Array(jobs.length);
  let next = 0;
  async function lane() {
    while (next < jobs.length) {
      const index = next++;
      results[index] = await jobs[index]();
    }
  }
  await Promise.all(Array.from({ length: Math.min(lanes, jobs.length) }, lane));
  return results;
}

function record(entry, pkg, run) {
  const counts = readResult(entry.kind, run.output, run.code);
  const row = { host: entry.host, version: entry.version, package: pkg,
    passed: counts.passed, failed: counts.failed, skipped: counts.skipped };
  say(`${entry.host} ${entry.version} ${pkg}: ${row.passed} passed, ${row.failed} failed, ` +
    `${row.skipped} skipped${counts.note ? ` (${counts.note})` : ''}  [${path.relative(root, run.logFile)}]`);
  return { row, skips: counts.skips, note: counts.note, logFile: run.logFile };
}

async function windowsContext() {
  windows.ensureDebianPackages();
  const prefix = windows.ensurePrefix();
  const nodes = windowsNodeVersions.map((version) => ({
    host: 'node-win32-wine', kind: 'node', version, path: windows.ensureNode(version) }));
  const koffiModules = windows.ensureKoffi();
  say('building for win32-x64');
  const build = spawnSync(process.execPath, [path.join(root, 'scripts', 'build.js'), '--target', 'win32-x64'],
    { cwd: root, stdio: ['ignore', 'ignore', 'inherit'] });
  if (build.status !== 0) throw new Error('the win32-x64 build failed');
  return { prefix: await prefix, koffiModules, nodes };
}

function printMatrix(results) {
  const rows = results.map((r) => r.row);
  const hostLabel = (row) => `${row.host} ${row.version}`;
  const width = Math.max(...rows.map((row) => hostLabel(row).length), 4);
  const cell = (row) => (row ? `${row.passed} passed, ${row.failed} failed, ${row.skipped} skipped` : '-');
  const hosts = [...new Set(rows.map(hostLabel))];
  console.log(`\n${'host'.padEnd(width)}  ${packages.map((p) => p.padEnd(38)).join('  ')}`);
  for (const host of hosts) {
    const cells = packages.map((pkg) => cell(rows.find((row) => hostLabel(row) === host && row.package === pkg)));
    console.log(`${host.padEnd(width)}  ${cells.map((c) => c.padEnd(38)).join('  ')}`);
  }
  const skipped = results.filter((r) => r.skips.length);
  if (skipped.length) console.log('\nSkipped (each with its reason in the test):');
  for (const r of skipped) {
    for (const skip of r.skips) {
      console.log(`  ${hostLabel(r.row)} ${r.row.package}: ${skip.name}${skip.reason ? ` (${skip.reason})` : ''}`);
    }
  }
  const failedRuns = results.filter((r) => r.row.failed > 0);
  for (const r of failedRuns) console.log(`FAILED ${hostLabel(r.row)} ${r.row.package}: see ${r.logFile}`);
}

async function main() {
  const started = Date.now();
  for (const pkg of packages) {
    if (!fs.existsSync(path.join(root, 'packages', pkg, 'prebuilds', 'linux-x64'))) {
      throw new Error(`no Linux build of ${pkg}: run npm install (or npm run build) first`);
    }
  }
  const missing = missingCopies();
  if (missing.length) {
    throw new Error(`missing ${missing.join(', ')}: run npm run build first (the build copies it from scripts/package-files/)`);
  }
  fs.mkdirSync(logDir, { recursive: true });
  for (const entry of linuxHosts) {
    entry.path = entry.binary();
    entry.version = provision.version(entry.path);
  }
  say(`hosts: ${linuxHosts.map((e) => `${e.host} ${e.version}`).join(', ')}`);

  const windowsRuns = (async () => {
    const context = await windowsContext();
    const jobs = context.nodes.flatMap((entry) => packages.map((pkg) => async () =>
      record(entry, pkg, await runWindows(entry, pkg, context))));
    return inLanes(jobs, 1);
  })();
  // The arm64 build comes first; its suites run after the Linux lanes,
  // beside the wine lane, which takes longer: the emulated suites are heavy,
  // and with every lane at once the machine stalled wine's processes for
  // seconds.
  const { node } = arm64.prepare();
  const linuxJobs = linuxHosts.flatMap((entry) => packages.map((pkg) => async () =>
    record(entry, pkg, await runLinux(entry, pkg))));
  const linuxRuns = inLanes(linuxJobs, linuxLanes);
  const arm64Runs = (async () => {
    await linuxRuns;
    const entry = { host: 'node-linux-arm64-qemu', kind: 'node', version: arm64.nodeVersion(node) };
    const results = [];
    for (const pkg of packages) results.push(record(entry, pkg, await arm64.runSuite(node, pkg)));
    return results;
  })();
  const [linuxResults, windowsResults, arm64Results] = await Promise.all([linuxRuns, windowsRuns, arm64Runs]);
  const results = [...linuxResults, ...windowsResults, ...arm64Results];

  const total = (key) => results.reduce((sum, r) => sum + r.row[key], 0);
  if (json) {
    console.log(JSON.stringify(results.map((r) => r.row), null, 2));
  } else {
    printMatrix(results);
  }
  say(`${((Date.now() - started) / 1000).toFixed(0)} s`);
  // The closing line CI reads (on stderr with --json, which keeps stdout JSON).
  (json ? console.error : console.log)(`${total('passed')} passed, ${total('failed')} failed`);
  if (total('failed') > 0) process.exitCode = 1;
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
