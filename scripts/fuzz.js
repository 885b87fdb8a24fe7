#!/usr/bin/env node
// Builds the libFuzzer targets of fuzz/ with Debian's clang and runs them
// side by side:
//
//   node scripts/fuzz.js                 every target for 60 s
//   node scripts/fuzz.js --seconds 3600 --jobs 4 status_document_fuzz
//   node scripts/fuzz.js --merge         also fold inputs that reach new code into
//                                        fuzz/corpus/ (edges only, to keep it small)
//
// Each target first replays its kept crashes (fuzz/regressions/<target>/)
// and its corpus (fuzz/corpus/<target>/), then fuzzes from a working copy of
// the corpus in build/fuzz/. A crash is written to build/fuzz/crashes/ and
// fails the run: fix it, then keep the input in fuzz/regressions/<target>/.
'use strict';
const { execFileSync, spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const fuzzDir = path.join(root, 'fuzz');
const buildDir = path.join(root, 'build', 'fuzz');
const targets = ['status_document_fuzz', 'details_fetch_fuzz', 'status_pass_fuzz'];
const debianPackages = ['clang-14', 'libclang-rt-14-dev'];

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const seconds = Number(option('seconds', 60));
const jobs = Number(option('jobs', 1));
const merge = process.argv.includes('--merge');
const named = process.argv.slice(2).filter((arg, i, all) => !arg.startsWith('--') &&
  !['--seconds', '--jobs'].includes(all[i - 1]));
const chosen = named.length ? named : targets.filter((t) => fs.existsSync(path.join(fuzzDir, `${t}.cc`)));

function ensureDebianPackages() {
  const installed = (pkg) => {
    const r = spawnSync('dpkg-query', ['-W', '-f=${Status}', pkg], { encoding: 'utf8' });
    return r.status === 0 && r.stdout.includes('install ok installed');
  };
  const missing = debianPackages.filter((pkg) => !installed(pkg));
  if (!missing.length) return;
  const sudo = process.getuid && process.getuid() !== 0 ? ['sudo'] : [];
  const apt = (args) => spawnSync(sudo[0] || 'apt-get', [...(sudo.length ? ['apt-get'] : []), ...args],
    { stdio: 'inherit', env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  console.log(`[fuzz] installing ${missing.join(' ')}`);
  if (apt(['install', '-y', ...missing]).status !== 0) {
    apt(['update']);
    if (apt(['install', '-y', ...missing]).status !== 0) throw new Error('apt-get install failed');
  }
}

function includeDir(moduleName) {
  return path.resolve(root, require(require.resolve(moduleName, { paths: [root] })).include_dir);
}

function build() {
  ensureDebianPackages();
  const run = (cmd, args) => execFileSync(cmd, args, { stdio: 'inherit', cwd: root });
  run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
    '-DCMAKE_C_COMPILER=clang-14', '-DCMAKE_CXX_COMPILER=clang++-14',
    '-DBUILD_FUZZERS=ON', '-DBUILD_TESTING=OFF',
    `-DADDON_OUTPUT_ROOT=${path.join(buildDir, 'tree')}`,
    `-DNODE_API_HEADERS_DIR=${includeDir('node-api-headers')}`,
    `-DNODE_ADDON_API_DIR=${includeDir('node-addon-api')}`]);
  run('cmake', ['--build', buildDir, '--target', 'fuzzers', '--parallel', '6']);
}

const filesIn = (dir) => (fs.existsSync(dir)
  ? fs.readdirSync(dir).filter((f) => !f.startsWith('.')).map((f) => path.join(dir, f)) : []);

function runTarget(target) {
  const binary = path.join(buildDir, 'fuzz', target);
  const corpus = path.join(fuzzDir, 'corpus', target);
  const working = path.join(buildDir, 'corpus', target);
  const crashes = path.join(buildDir, 'crashes');
  fs.mkdirSync(working, { recursive: true });
  fs.mkdirSync(crashes, { recursive: true });
  for (const file of filesIn(corpus)) fs.copyFileSync(file, path.join(working, path.basename(file)));

  return new Promise((resolve) => {
    const replay = [...filesIn(path.join(fuzzDir, 'regressions', target)), ...filesIn(corpus)];
    if (replay.length) {
      const r = spawnSync(binary, replay, { encoding: 'utf8' });
      if (r.status !== 0) {
        console.error(r.stderr);
        resolve(`${target}: a kept input fails`);
        return;
      }
    }
    const args = [`-max_total_time=${seconds}`, '-timeout=10', '-rss_limit_mb=2048',
      `-artifact_prefix=${crashes}/${target}-`, '-print_final_stats=1'];
    if (jobs > 1) args.push(`-fork=${jobs}`);
    const child = spawn(binary, [...args, working], { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    child.stderr.on('data', (chunk) => { log = (log + chunk).slice(-20000); });
    child.on('close', (code) => {
      const stats = log.split('\n').filter((line) => /stat::number_of_executed_units|stat::new_units_added/.test(line));
      console.log(`[fuzz] ${target}: exit ${code}, ${replay.length} kept inputs replayed; ${stats.join(', ')}`);
      if (code !== 0) console.error(log);
      if (code === 0 && merge) {
        fs.mkdirSync(corpus, { recursive: true });
        spawnSync(binary, ['-merge=1', '-use_counters=0', corpus, working], { stdio: 'ignore' });
      }
      resolve(code === 0 ? null : `${target}: exit ${code} (inputs in ${crashes})`);
    });
  });
}

async function main() {
  build();
  const failures = (await Promise.all(chosen.map(runTarget))).filter(Boolean);
  if (failures.length) {
    console.error(`\nFailed: ${failures.join('; ')}`);
    process.exit(1);
  }
  console.log(`[fuzz] ${chosen.length} target(s), ${seconds} s each: no crash`);
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
