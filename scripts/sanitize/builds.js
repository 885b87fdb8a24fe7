// Sanitizer builds of everything native, each in a build folder of its own,
// and the environment that runs Node against them.
//
// A build configures the one CMake project with SANITIZE set and with its
// outputs under build/sanitize-<kind>/tree/, a staged copy of the packages
// (their sources, tests and package files, the shared test helpers;
// node_modules linked to the root's).
// Tests of the staged tree load the instrumented addons and stand-ins by the
// same relative paths as the ordinary tests do, and the ordinary build stays
// untouched.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const packages = ['senscope', 'memlens'];
// Keeps builds within this machine's share of cores.
const buildJobs = Number(process.env.SANITIZE_JOBS || 6);

const kinds = {
  asan: {
    sanitize: 'address,undefined',
    runtimes: ['libasan.so', 'libubsan.so'],
    // Node's own allocations are never freed at exit and would flood a leak
    // report; leaks are not what these runs look for.
    options: (logs) => ({
      ASAN_OPTIONS: `detect_leaks=0:halt_on_error=1:log_path=${logs}/asan`,
      UBSAN_OPTIONS: `print_stacktrace=1:halt_on_error=1:log_path=${logs}/ubsan`,
    }),
    wrap: [],
  },
  tsan: {
    sanitize: 'thread',
    runtimes: ['libtsan.so'],
    options: (logs) => ({
      TSAN_OPTIONS: `suppressions=${path.join(__dirname, 'tsan.supp')}:` +
        `halt_on_error=0:second_deadlock_stack=1:log_path=${logs}/tsan`,
    }),
    // TSan needs the fixed memory layout it gets without address randomisation.
    wrap: ['setarch', process.arch === 'x64' ? 'x86_64' : process.arch, '-R'],
  },
};

function gccFile(name) {
  return execFileSync('gcc', [`-print-file-name=${name}`], { encoding: 'utf8' }).trim();
}

function buildDir(kind) {
  return path.join(root, 'build', `sanitize-${kind}`);
}

function treeDir(kind) {
  return path.join(buildDir(kind), 'tree');
}

function logDir(kind) {
  return path.join(buildDir(kind), 'logs');
}

function includeDir(moduleName) {
  return path.resolve(root, require(require.resolve(moduleName, { paths: [root] })).include_dir);
}

function run(cmd, argv, options = {}) {
  execFileSync(cmd, argv, { stdio: 'inherit', cwd: root, ...options });
}

// Folders of a package that hold binaries: never staged, so the tree holds
// only what the sanitizer build puts there.
const binaryFolders = new Set(['build', 'prebuilds', 'node_modules']);

// Copies a package's files (not its binaries) into the staged tree.
function stagePackage(pkg, tree) {
  const from = path.join(root, 'packages', pkg);
  const to = path.join(tree, 'packages', pkg);
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from)) {
    if (binaryFolders.has(entry)) continue;
    fs.rmSync(path.join(to, entry), { recursive: true, force: true });
    fs.cpSync(path.join(from, entry), path.join(to, entry), { recursive: true });
  }
}

function stageTree(kind) {
  const tree = treeDir(kind);
  for (const pkg of packages) stagePackage(pkg, tree);
  // Test helpers the packages' suites share.
  fs.rmSync(path.join(tree, 'test'), { recursive: true, force: true });
  fs.cpSync(path.join(root, 'test'), path.join(tree, 'test'), { recursive: true });
  // The dependencies, and the scripts the suites use (the declaration
  // checks), hold no binary of ours: linked, not copied.
  for (const shared of ['node_modules', 'scripts']) {
    const link = path.join(tree, shared);
    if (!fs.existsSync(link)) fs.symlinkSync(path.join(root, shared), link, 'dir');
  }
  return tree;
}

function build(kind) {
  const dir = buildDir(kind);
  stageTree(kind);
  run('cmake', ['-S', root, '-B', dir,
    '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
    `-DSANITIZE=${kinds[kind].sanitize}`,
    `-DADDON_OUTPUT_ROOT=${treeDir(kind)}`,
    `-DNODE_API_HEADERS_DIR=${includeDir('node-api-headers')}`,
    `-DNODE_ADDON_API_DIR=${includeDir('node-addon-api')}`]);
  run('cmake', ['--build', dir, '--parallel', String(buildJobs)]);
}

// Every addon and library in the staged tree, and whether it links the
// build's sanitizer runtime: a binary that does not would be tested
// uninstrumented without anyone noticing.
function uninstrumentedBinaries(kind) {
  const runtime = kinds[kind].runtimes[0].replace(/\.so$/, '');
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory() && entry.name !== 'node_modules') walk(file);
      else if (entry.isFile() && /\.(node|so)$/.test(entry.name)) found.push(file);
    }
  };
  walk(path.join(treeDir(kind), 'packages'));
  if (!found.length) return ['(no binary at all in the staged tree)'];
  return found.filter((file) => !execFileSync('readelf', ['-d', file], { encoding: 'utf8' })
    .includes(runtime));
}

// Runs argv under a build's runtimes and returns the exit status. The
// runtimes are preloaded (LD_PRELOAD, through `env` so that a wrapper such as
// setarch is not instrumented itself) unless the program links them already,
// as the unit tests do; every process it starts inherits them. Reports go to
// the build's log folder.
function runSanitized(kind, argv, { cwd = root, env = {}, preload = true } = {}) {
  const logs = logDir(kind);
  fs.mkdirSync(logs, { recursive: true });
  const preloading = preload ? ['env', `LD_PRELOAD=${kinds[kind].runtimes.map(gccFile).join(' ')}`] : [];
  const [cmd, ...args] = [...kinds[kind].wrap, ...preloading, ...argv];
  const { status, error } = spawnSync(cmd, args, {
    stdio: 'inherit',
    cwd,
    env: { ...process.env, ...kinds[kind].options(logs), ...env },
  });
  if (error) throw error;
  return status;
}

// Every report the runtimes wrote since the log folder was last cleared.
function reports(kind) {
  const logs = logDir(kind);
  if (!fs.existsSync(logs)) return [];
  return fs.readdirSync(logs).map((name) => ({
    file: path.join(logs, name),
    text: fs.readFileSync(path.join(logs, name), 'utf8'),
  })).filter((report) => report.text.trim() !== '');
}

function clearReports(kind) {
  fs.rmSync(logDir(kind), { recursive: true, force: true });
  fs.mkdirSync(logDir(kind), { recursive: true });
}

module.exports = {
  root, packages, kinds, build, buildDir, treeDir, runSanitized, reports, clearReports,
  uninstrumentedBinaries,
};
