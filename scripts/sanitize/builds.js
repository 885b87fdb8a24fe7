// Sanitizer builds of everything native, each in a build folder of its own,
// and the environment that runs Node against them.
//
// A build configures the one CMake project with SANITIZE set and with its
// outputs under build/sanitize-<kind>/tree/, a staged copy of the packages
// (their sources, tests and package files, the shared test helpers, the
// files both packages ship from scripts/package-files/; node_modules linked
// to the root's).
// Tests of the staged tree load the instrumented addons and stand-ins by the
// same relative paths as the ordinary tests do, and the ordinary build stays
// untouched.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { copyPackageFiles } = require('../package-files');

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
      // exitcode=0: a report does not change the exit code of the process
      // that made it; every report is counted from the logs instead (see
      // reports()), so a descriptor-reuse report cannot fail a test.
      TSAN_OPTIONS: `suppressions=${path.join(__dirname, 'tsan.supp')}:` +
        `halt_on_error=0:exitcode=0:second_deadlock_stack=1:log_path=${logs}/tsan`,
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
  // The files both packages ship from one source, copied from that source
  // (as scripts/build.js does for the packages themselves), whether or not
  // the packages' own copies are there and current.
  copyPackageFiles(tree);
  // Test helpers the packages' suites share.
  fs.rmSync(path.join(tree, 'test'), { recursive: true, force: true });
  fs.cpSync(path.join(root, 'test'), path.join(tree, 'test'), { recursive: true });
  // The dependencies, the scripts the suites use (the declaration checks)
  // and the root README (whose examples a suite runs) hold no binary of
  // ours: linked, not copied.
  for (const shared of ['node_modules', 'scripts', 'README.md']) {
    const link = path.join(tree, shared);
    if (!fs.existsSync(link)) {
      fs.symlinkSync(path.join(root, shared), link, fs.statSync(path.join(root, shared)).isDirectory() ? 'dir' : 'file');
    }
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
  stageMonitorLibrary(kind);
}

// The Linux monitoring library goes beside the stand-in in the staged
// prebuilds, where the package (and so the command) looks for it, as
// scripts/build.js does for a plain build.
function stageMonitorLibrary(kind) {
  const tag = `${process.platform}-${process.arch}`;
  const lib = (folder) => path.join(treeDir(kind), 'packages', 'senscope', folder, tag, 'monitors', 'linux', 'lib');
  const built = path.join(lib('build'), 'Telvano64.so');
  if (!fs.existsSync(built)) return;
  fs.mkdirSync(lib('prebuilds'), { recursive: true });
  fs.copyFileSync(built, path.join(lib('prebuilds'), 'Telvano64.so'));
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
// A TSan report about a file descriptor number rather than memory: node
// (not instrumented) creates and closes descriptors in ways TSan sees only in
// part, so when a thread of ours later gets the same number for a file of its
// own (the Linux library's rescan and reader threads open files all the
// time), TSan reports a race with node's long-gone use of that number. Such a
// report names a descriptor that node or libuv created as its location, or
// has an earlier access TSan cannot restore and a reported access inside a
// descriptor call. A descriptor our own code created stays reported. Suppressions
// cannot reach them: they match neither a descriptor's creation stack nor a
// lost one.
const DESCRIPTOR_CALL = /^\s+#0 (close|fstat|fstatat|newfstatat|open|openat|read|pread|pread64|readv|write|dup|dup2|dup3|fcntl|getdents|getdents64|lseek|closedir|opendir|fdopendir|readdir|readdir64) /m;
function isDescriptorReuse(block) {
  // A descriptor that node or libuv created: its number came back to us.
  const location = /Location is file descriptor \d+ created by [^\n]*\n((?:\s+#\d+[^\n]*\n?)+)/.exec(block);
  if (location) return /\buv_|\(node\+0x/.test(location[1]);
  return /\[failed to restore the stack\]/.test(block) && DESCRIPTOR_CALL.test(block);
}

// The reports in a kind's logs: { file, text } for each log holding one.
// TSan's descriptor-reuse reports are left out, and counted in `skipped`.
function reports(kind) {
  const logs = logDir(kind);
  if (!fs.existsSync(logs)) return [];
  const found = [];
  for (const name of fs.readdirSync(logs)) {
    const file = path.join(logs, name);
    let text = fs.readFileSync(file, 'utf8');
    if (kind === 'tsan') {
      const blocks = text.split(/^==================$/m);
      const kept = blocks.filter((block) => !(/WARNING: ThreadSanitizer: data race/.test(block) && isDescriptorReuse(block)));
      reports.skipped = (reports.skipped || 0) + blocks.length - kept.length;
      text = kept.filter((block) => /WARNING: ThreadSanitizer/.test(block)).join('==================');
    }
    if (text.trim() !== '') found.push({ file, text });
  }
  return found;
}

function clearReports(kind) {
  fs.rmSync(logDir(kind), { recursive: true, force: true });
  fs.mkdirSync(logDir(kind), { recursive: true });
}

module.exports = {
  root, packages, kinds, build, buildDir, treeDir, runSanitized, reports, clearReports,
  uninstrumentedBinaries,
};
