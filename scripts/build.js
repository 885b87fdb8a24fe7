#!/usr/bin/env node
// Configures and builds every native target with CMake.
//
//   node scripts/build.js                      build for this machine, into
//                                              build/<platform>-<arch>
//   node scripts/build.js --target win32-x64   from Linux: cross-build with mingw-w64
//
// The Node-API headers and node-addon-api come from node_modules; nothing is
// downloaded here.
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');
const os = require('os');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const targetIndex = args.indexOf('--target');
const host = `${process.platform}-${process.arch}`;
const target = targetIndex >= 0 ? args[targetIndex + 1] : host;
const buildType = process.env.CMAKE_BUILD_TYPE || 'Release';

function includeDir(moduleName) {
  return path.resolve(root, require(require.resolve(moduleName, { paths: [root] })).include_dir);
}

const configure = [
  '-S', root,
  '-B', path.join(root, 'build', target),
  `-DCMAKE_BUILD_TYPE=${buildType}`,
  `-DNODE_API_HEADERS_DIR=${includeDir('node-api-headers')}`,
  `-DNODE_ADDON_API_DIR=${includeDir('node-addon-api')}`,
];
if (target === 'win32-x64' && host !== 'win32-x64') {
  configure.push(`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', 'mingw-w64-x86_64.cmake')}`);
} else if (target !== host) {
  console.error(`cannot build for ${target} on ${host}`);
  process.exit(2);
}

function run(cmd, argv) {
  execFileSync(cmd, argv, { stdio: 'inherit', cwd: root });
}

try {
  run('cmake', configure);
  run('cmake', ['--build', path.join(root, 'build', target), '--config', buildType,
    '--parallel', String(os.cpus().length)]);
} catch (err) {
  process.exit(typeof err.status === 'number' ? err.status : 1);
}
