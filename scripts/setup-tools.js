// What the cross-platform runs (Windows under wine, linux-arm64 under qemu)
// install or fetch once: Debian packages through apt-get, and npm packages
// that npm refuses to install on this machine (a Windows or an arm64 Node),
// unpacked from their tarballs.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

function isInstalled(pkg) {
  const r = spawnSync('dpkg-query', ['-W', '-f=${Status}', pkg], { encoding: 'utf8' });
  return r.status === 0 && r.stdout.includes('install ok installed');
}

// Installs those of `packages` that are missing.
function ensureDebianPackages(packages, log) {
  const missing = packages.filter((pkg) => !isInstalled(pkg));
  if (missing.length === 0) return;
  log(`installing ${missing.join(' ')}`);
  const install = () => spawnSync('apt-get', ['install', '-y', ...missing],
    { stdio: 'inherit', env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  if (install().status !== 0) {
    // Stale package lists are the usual reason; refresh them once.
    execFileSync('apt-get', ['update'], { stdio: 'inherit' });
    if (install().status !== 0) throw new Error(`apt-get install ${missing.join(' ')} failed`);
  }
}

// Fetches `spec` with npm pack into `downloads` and unpacks the tarball's
// package/ folder into `dest`. Skipped when `dest/marker` exists.
function fetchPackage(spec, dest, marker, { downloads, log }) {
  if (fs.existsSync(path.join(dest, marker))) return;
  log(`fetching ${spec}`);
  fs.mkdirSync(downloads, { recursive: true });
  const out = execFileSync('npm', ['pack', spec, '--json', '--pack-destination', downloads],
    { cwd: downloads, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const tarball = path.join(downloads, JSON.parse(out)[0].filename);
  const staging = `${dest}.partial`;
  fs.rmSync(staging, { recursive: true, force: true });
  fs.mkdirSync(staging, { recursive: true });
  execFileSync('tar', ['xzf', tarball, '-C', staging, '--strip-components=1']);
  if (!fs.existsSync(path.join(staging, marker))) {
    throw new Error(`${spec} has no ${marker}`);
  }
  fs.rmSync(dest, { recursive: true, force: true });
  fs.mkdirSync(path.dirname(dest), { recursive: true });
  fs.renameSync(staging, dest);
}

// koffi's binary for `tag` ("win32-x64", "linux-arm64"), of the version of
// the koffi in node_modules, in a folder of its own under `cacheDir` that the
// other Node finds through NODE_PATH (koffi's loader asks for the package by
// name); node_modules stays as npm left it. Returns that folder.
function ensureKoffiBinary(tag, root, cacheDir, log) {
  const koffiVersion = require(path.join(root, 'node_modules', 'koffi', 'package.json')).version;
  const modules = path.join(cacheDir, `koffi-${koffiVersion}`, 'node_modules');
  fetchPackage(`@koromix/koffi-${tag}@${koffiVersion}`, path.join(modules, '@koromix', `koffi-${tag}`),
    path.join(tag.replace('-', '_'), 'koffi.node'), { downloads: path.join(cacheDir, 'downloads'), log });
  return modules;
}

module.exports = { ensureDebianPackages, fetchPackage, ensureKoffiBinary };
