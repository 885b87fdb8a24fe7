#!/usr/bin/env node
// Configures and builds every native target with CMake.
//
//   node scripts/build.js                      build for this machine, into
//                                              build/<platform>-<arch>
//   node scripts/build.js --target win32-x64   from Linux: cross-build with mingw-w64
//   node scripts/build.js --target linux-arm64 from Linux x64: cross-build with
//                                              Debian's g++-aarch64-linux-gnu
//
// The Node-API headers and node-addon-api come from node_modules; nothing is
// downloaded here. Each package's shipped binaries land in
// packages/<package>/prebuilds/<platform>-<arch>/, test builds in
// packages/<package>/build/<platform>-<arch>/. First of all, the files that
// both packages ship from one source (scripts/package-files/: the loader,
// load-addon.js) are copied into each package.
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');
const fs = require('fs');
const { missingTools } = require('./build-tools');
const { copyPackageFiles } = require('./package-files');

// Before anything can fail: the packages' JavaScript needs these whatever
// becomes of the native build.
copyPackageFiles();

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const targetIndex = args.indexOf('--target');
const host = `${process.platform}-${process.arch}`;
const target = targetIndex >= 0 ? args[targetIndex + 1] : host;
const buildType = process.env.CMAKE_BUILD_TYPE || 'Release';

function includeDir(moduleName) {
  let entry;
  try {
    entry = require.resolve(moduleName, { paths: [root] });
  } catch {
    console.error(`Cannot find the npm package ${moduleName}: run "npm install" at the repository root first.`);
    process.exit(1);
  }
  return path.resolve(root, require(entry).include_dir);
}

const configure = [
  '-S', root,
  '-B', path.join(root, 'build', target),
  `-DCMAKE_BUILD_TYPE=${buildType}`,
  `-DNODE_API_HEADERS_DIR=${includeDir('node-api-headers')}`,
  `-DNODE_ADDON_API_DIR=${includeDir('node-addon-api')}`,
];
// The toolchain file of each target that is cross-built from Linux x64.
const crossToolchains = { 'win32-x64': 'mingw-w64-x86_64.cmake', 'linux-arm64': 'aarch64-linux-gnu.cmake' };
if (target !== host && crossToolchains[target] && host === 'linux-x64') {
  configure.push(`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', crossToolchains[target])}`);
} else if (target !== host) {
  console.error(`cannot build for ${target} on ${host}`);
  process.exit(2);
}

const missing = missingTools(target, host);
if (missing) {
  console.error(missing);
  process.exit(1);
}

// At most this many compile jobs: the machines this runs on are shared.
const jobs = process.env.BUILD_JOBS || '6';

// The Linux monitoring library, when this checkout builds one, goes beside
// the stand-in in the prebuilds tree, where the package looks for it.
function stageMonitorLibrary() {
  const platformDir = (folder) => path.join(root, 'packages', 'senscope', folder, target, 'monitors', 'linux', 'lib');
  const built = path.join(platformDir('build'), 'Telvano64.so');
  if (!fs.existsSync(built)) return;
  fs.mkdirSync(platformDir('prebuilds'), { recursive: true });
  fs.copyFileSync(built, path.join(platformDir('prebuilds'), 'Telvano64.so'));
}

function run(cmd, argv) {
  execFileSync(cmd, argv, { stdio: 'inherit', cwd: root });
}

try {
  run('cmake', configure);
  run('cmake', ['--build', path.join(root, 'build', target), '--config', buildType,
    '--parallel', jobs]);
  stageMonitorLibrary();
} catch (err) {
  process.exit(typeof err.status === 'number' ? err.status : 1);
}
