#!/usr/bin/env node
// Builds both packages for Linux x64, Linux arm64 and Windows x64 (Release,
// stripped) and packs each into dist/<package>-<version>.tgz with the
// binaries of the three platforms and, for senscope, the scripted stand-in
// library of each and the monitoring library of our own for each.
//
//   npm run pack        (after npm install at the root, which fetches the
//                        build dependencies; mingw-w64 for the Windows build,
//                        g++-aarch64-linux-gnu for the arm64 one)
//
// Checks before packing that every binary is there, that the Linux ones are
// ELF files for their own machine, that the Windows ones import only system
// DLLs and that each package's copy of the loader is its
// source (scripts/package-files/), and after packing that the tarballs hold
// the loader and no tests, sources or build trees.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { checkImports } = require('./windows/imports');
const { checkMachines } = require('./arm64/elf');
const { copies } = require('./package-files');

const root = path.resolve(__dirname, '..');
const dist = path.join(root, 'dist');
// The platforms, and the monitoring library of our own that each ships, as
// the package finds them.
const { SHIPPED_LIBRARIES: ownMonitor, libraryFileName } = require('../packages/senscope/shipped-files');
const platforms = Object.keys(ownMonitor);
const libraryFile = (platform) => libraryFileName(platform.split('-')[0]);

// What each package must ship for each platform, relative to the package:
// for senscope the addon, the stand-in and the platform's own monitoring
// library, which senscope/library points at.
const shipped = {
  senscope: (platform) => [
    `prebuilds/${platform}/senscope.napi.node`,
    `prebuilds/${platform}/monitors/scripted/lib/${libraryFile(platform)}`,
    `prebuilds/${platform}/monitors/${ownMonitor[platform]}/lib/${libraryFile(platform)}`,
  ],
  memlens: (platform) => [`prebuilds/${platform}/memlens.napi.node`],
};
// Nothing of these may be in a tarball.
const forbidden = /(^|\/)(test|src|build|native|monitors\/scripted\/[^/]+\.cc|CMakeLists\.txt)(\/|$)/;

function build(platform) {
  console.log(`== build ${platform}`);
  execFileSync(process.execPath, [path.join(root, 'scripts', 'build.js'), '--target', platform],
    { cwd: root, stdio: 'inherit', env: { ...process.env, CMAKE_BUILD_TYPE: 'Release' } });
}

function packageDir(pkg) {
  return path.join(root, 'packages', pkg);
}

function checkBinaries() {
  const missing = Object.entries(shipped).flatMap(([pkg, files]) =>
    platforms.flatMap(files).map((file) => path.join(packageDir(pkg), file)))
    .filter((file) => !fs.existsSync(file));
  if (missing.length) throw new Error(`missing after the build:\n  ${missing.join('\n  ')}`);
  const imports = checkImports(Object.keys(shipped).map((pkg) => path.join(packageDir(pkg), 'prebuilds', 'win32-x64')));
  if (!imports.ok) throw new Error(`Windows binaries: ${imports.detail}`);
  console.log(`Windows binaries: ${imports.detail}`);
  for (const arch of ['x64', 'arm64']) {
    const machines = checkMachines(Object.keys(shipped).map((pkg) => path.join(packageDir(pkg), 'prebuilds', `linux-${arch}`)), arch);
    if (!machines.ok) throw new Error(`linux-${arch} binaries: ${machines.detail}`);
    console.log(`linux-${arch} binaries: ${machines.detail}`);
  }
}

// The files each package ships from one source in scripts/package-files/
// (the loader), which the build has just copied into the package: present
// and the same as their source.
function sharedFiles(pkg) {
  return copies().filter(({ copy }) => path.dirname(copy) === packageDir(pkg));
}

function checkSharedFiles() {
  for (const { file, source, copy } of Object.keys(shipped).flatMap(sharedFiles)) {
    if (!fs.existsSync(copy) || !fs.readFileSync(copy).equals(fs.readFileSync(source))) {
      throw new Error(`${path.relative(root, copy)} is not scripts/package-files/${file} after the build`);
    }
  }
}

function pack(pkg) {
  const out = execFileSync('npm', ['pack', '--json', '--pack-destination', dist], {
    cwd: packageDir(pkg), encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'],
  });
  const [info] = JSON.parse(out);
  const files = info.files.map((file) => file.path);
  const wrong = files.filter((file) => forbidden.test(file));
  if (wrong.length) throw new Error(`${info.filename} holds what it must not: ${wrong.join(', ')}`);
  const absent = [...platforms.flatMap(shipped[pkg]), ...sharedFiles(pkg).map(({ file }) => file)]
    .filter((file) => !files.includes(file));
  if (absent.length) throw new Error(`${info.filename} lacks ${absent.join(', ')}`);
  return { file: path.join(dist, info.filename), size: info.size, unpackedSize: info.unpackedSize, files };
}

function kB(bytes) {
  return `${(bytes / 1000).toFixed(1)} kB`;
}

function main() {
  for (const platform of platforms) build(platform);
  checkBinaries();
  checkSharedFiles();
  fs.mkdirSync(dist, { recursive: true });
  console.log('\n== pack');
  for (const pkg of Object.keys(shipped)) {
    const result = pack(pkg);
    console.log(`${path.relative(root, result.file)}: ${kB(result.size)} ` +
      `(unpacked ${kB(result.unpackedSize)}, ${result.files.length} files)`);
    for (const file of result.files) console.log(`  ${file}`);
  }
}

try {
  main();
} catch (error) {
  console.error(`pack failed: ${error.message}`);
  process.exitCode = 1;
}
