#!/usr/bin/env node
// Installs the packed tarballs (dist/, from `npm run pack`) the way a user
// does, with `npm install` from the registry into a fresh project outside the
// repository whose PATH holds node and npm only (no compiler, cmake or make),
// then uses them there: require and import, an init and a status pass
// through the packed stand-in library, and a getBuffer view; then the
// monitoring library the package ships, found through senscope/library and
// opened on the main thread and in a Worker. The same runs in Deno (the ES
// module checks), in an arm64 Node under qemu-user from the linux-arm64
// binaries of the same installation (with `senscope status` reading this
// machine through the shipped library), and in Windows node.exe under wine,
// also renamed to host.exe, from the win32 binaries.
//
//   npm run test:pack
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const provision = require('./hosts/provision');
const windows = require('./windows/setup');
const { winPath, runWine } = require('./windows/wine');
const arm64 = require('./arm64/setup');
const { checkMachines } = require('./arm64/elf');

const root = path.resolve(__dirname, '..');
const checks = path.join(__dirname, 'pack');
const windowsNodeVersion = '22.24.0';
const buildTools = ['cc', 'c++', 'gcc', 'g++', 'clang', 'cmake', 'make'];

const scenario = {
  devices: [{ name: 'Board', readings: [{ kind: 1, index: 0, label: 'CPU', unit: '°C', value: 41.5 }] }],
};
const expectedStatus = '{"Board":{"CPU":41.5}}';

const results = [];
function report(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${name}${detail ? `: ${detail}` : ''}`);
}

function tarball(pkg) {
  const { version } = require(path.join(root, 'packages', pkg, 'package.json'));
  const file = path.join(root, 'dist', `${pkg}-${version}.tgz`);
  if (!fs.existsSync(file)) throw new Error(`${path.relative(root, file)} is missing: run npm run pack first`);
  return file;
}

// A folder with node and npm only, to be the whole PATH.
function toolsOnly(dir) {
  fs.mkdirSync(dir);
  fs.symlinkSync(process.execPath, path.join(dir, 'node'));
  const npm = execFileSync('sh', ['-c', 'command -v npm'], { encoding: 'utf8' }).trim();
  fs.symlinkSync(fs.realpathSync(npm), path.join(dir, 'npm'));
  const found = buildTools.filter((tool) => fs.existsSync(path.join(dir, tool)));
  if (found.length) throw new Error(`build tools on PATH: ${found.join(', ')}`);
  return dir;
}

// A folder for NODE_PATH holding only koffi (the checks' source of native
// memory), so that nothing else of the repository can be found through it.
function koffiOnly(dir) {
  fs.mkdirSync(dir);
  fs.symlinkSync(path.join(root, 'node_modules', 'koffi'), path.join(dir, 'koffi'));
  return dir;
}

function run(name, command, args, options) {
  const r = spawnSync(command, args, { encoding: 'utf8', timeout: 5 * 60 * 1000, ...options });
  const output = `${r.stdout || ''}${r.stderr || ''}`.trim();
  report(name, r.status === 0, r.status === 0 ? output.split('\n').pop() : `exit ${r.status}\n${output}`);
  return r.status === 0;
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-user-'));
  const project = path.join(scratch, 'app');
  fs.mkdirSync(project);
  fs.writeFileSync(path.join(project, 'package.json'),
    `${JSON.stringify({ name: 'app', version: '1.0.0', private: true }, null, 2)}\n`);
  for (const file of fs.readdirSync(checks)) fs.copyFileSync(path.join(checks, file), path.join(project, file));
  fs.writeFileSync(path.join(project, 'scenario.json'), JSON.stringify(scenario));
  const env = { ...process.env, PATH: toolsOnly(path.join(scratch, 'tools')) };
  for (const key of ['npm_config_prefix', 'NODE_PATH']) delete env[key];
  report('PATH has no compiler, cmake or make', true, env.PATH);

  // The registry stays reachable, as for any user: what this proves is that
  // nothing is compiled, not that nothing is fetched.
  const installed = run('npm install of both tarballs', 'npm',
    ['install', '--no-audit', '--no-fund', tarball('senscope'), tarball('memlens')],
    { cwd: project, env });
  if (installed) {
    // The class's install brings only what the class needs: node-gyp-build.
    const modules = fs.readdirSync(path.join(project, 'node_modules')).filter((name) => !name.startsWith('.')).sort();
    report('the install holds senscope, memlens and node-gyp-build only',
      JSON.stringify(modules) === JSON.stringify(['memlens', 'node-gyp-build', 'senscope']), modules.join(', '));
    const userEnv = {
      ...env,
      NODE_PATH: koffiOnly(path.join(scratch, 'helpers')),
      SENSCOPE_SCRIPTED_SCENARIO: path.join(project, 'scenario.json'),
      EXPECTED_STATUS: expectedStatus,
    };
    run(`Node ${process.version}: installed-check.cjs`, 'node', ['installed-check.cjs'], { cwd: project, env: userEnv });
    run(`Node ${process.version}: installed-check.mjs`, 'node', ['installed-check.mjs'], { cwd: project, env: userEnv });
    run(`Node ${process.version}: library-check.cjs`, 'node', ['library-check.cjs'], { cwd: project, env });
    const deno = provision.deno();
    run(`Deno ${provision.version(deno)}: installed-check.mjs`, deno,
      ['run', '--allow-read', '--allow-env', '--allow-ffi', 'installed-check.mjs'],
      { cwd: project, env: { ...userEnv, ...provision.denoEnv() } });
    runUnderQemu(project, env);
    await runUnderWine(project);
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  const failed = results.filter((ok) => !ok).length;
  console.log(`\n${results.length - failed} passed, ${failed} failed`);
  if (failed) process.exitCode = 1;
}

// The same installation, used by an arm64 Node under qemu: the loader picks
// the linux-arm64 binaries (an x64 one cannot load there at all), and the
// command reads this machine through the library shipped for arm64.
function runUnderQemu(project, env) {
  arm64.ensureDebianPackages();
  const node = arm64.ensureNode(22);
  const label = `arm64 Node ${arm64.nodeVersion(node)} under qemu`;
  const installed = ['senscope', 'memlens'].map((pkg) => path.join(project, 'node_modules', pkg, 'prebuilds', 'linux-arm64'));
  const machines = checkMachines(installed, 'arm64');
  report('the installed linux-arm64 binaries are all AArch64', machines.ok, machines.detail);
  const userEnv = {
    ...env,
    NODE_PATH: [path.join(path.dirname(project), 'helpers'), arm64.ensureKoffi()].join(path.delimiter),
    SENSCOPE_SCRIPTED_SCENARIO: path.join(project, 'scenario.json'),
    EXPECTED_STATUS: expectedStatus,
  };
  const emulated = (args) => {
    const run = arm64.emulated(node, args);
    return [run.command, run.args, { cwd: project, env: { ...userEnv, ...run.env } }];
  };
  for (const check of ['installed-check.cjs', 'installed-check.mjs', 'library-check.cjs']) {
    run(`${label}: ${check}`, ...emulated([check]));
  }
  const senscopeBin = path.join(project, 'node_modules', 'senscope', 'bin', 'senscope.js');
  run(`${label}: senscope status`, ...emulated([senscopeBin, 'status']));
  // The readings themselves: this machine's processor and memory.
  const [command, args, options] = emulated([senscopeBin, 'status', '--json']);
  const r = spawnSync(command, args, { ...options, encoding: 'utf8', timeout: 5 * 60 * 1000 });
  let doc = null;
  try { doc = JSON.parse(r.stdout); } catch { /* reported below */ }
  const cpu = doc && Object.values(doc).find((readings) => 'Total Load' in readings);
  const memory = doc && doc.Memory;
  const ok = r.status === 0 && Boolean(cpu) && memory && memory['Total Memory'] > 0;
  report(`${label}: senscope status --json reads this machine's processor and memory`, Boolean(ok),
    ok ? `Total Load ${cpu['Total Load'].toFixed(1)} %, Total Memory ${memory['Total Memory'].toFixed(1)} GiB`
      : `exit ${r.status}\n${r.stdout}${r.stderr}`);
}

// The same installation, used by Windows node.exe: the loader picks the
// win32-x64 binaries, and the addons bind to whatever executable hosts them.
async function runUnderWine(project) {
  windows.ensureDebianPackages();
  const prefix = await windows.ensurePrefix();
  const nodeExe = windows.ensureNode(windowsNodeVersion);
  const hostExe = path.join(path.dirname(project), 'renamed', 'host.exe');
  fs.mkdirSync(path.dirname(hostExe));
  fs.copyFileSync(nodeExe, hostExe);
  const env = {
    // koffi's JavaScript from the repository, its Windows binary from the cache.
    NODE_PATH: [path.join(path.dirname(project), 'helpers'), windows.ensureKoffi()].map(winPath).join(';'),
    SENSCOPE_SCRIPTED_SCENARIO: winPath(path.join(project, 'scenario.json')),
    EXPECTED_STATUS: expectedStatus,
  };
  // The Windows monitoring library is checked where the tarball ships it.
  const windowsLibrary = path.join(project, 'node_modules', 'senscope', 'prebuilds', 'win32-x64', 'monitors',
    'windows', 'lib', 'Telvano64.dll');
  const runs = fs.existsSync(windowsLibrary) ? [['node.exe', nodeExe, 'library-check.cjs']] : [];
  if (!runs.length) console.log('skip  Windows node.exe: library-check.cjs: the tarball ships no Windows monitoring library');
  for (const [label, exe] of [['node.exe', nodeExe], ['host.exe (renamed node.exe)', hostExe]]) {
    for (const check of ['installed-check.cjs', 'installed-check.mjs']) runs.push([label, exe, check]);
  }
  for (const [label, exe, check] of runs) {
    const r = await runWine(exe, [check], {
      prefix, cwd: project, env, echo: null, timeoutMs: 2 * 60 * 1000,
      logFile: path.join(root, '.cache', 'logs', 'pack', `${path.basename(exe)}-${check}.log`),
    });
    const ok = r.code === 0 && !r.timedOut;
    report(`Windows ${label} ${windowsNodeVersion} under wine: ${check}`, ok,
      ok ? r.output.trim().split('\n').pop() : `exit ${r.code}\n${r.output}`);
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
