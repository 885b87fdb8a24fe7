'use strict';
// Where the command finds the monitoring library: the file the session names
// to init, which loads exactly that file, under any name, wherever it is.
const fs = require('fs');
const path = require('path');

const { SHIPPED_LIBRARIES, platformTag, libraryFileName, unshippedReason } = require('../shipped-files');

const packageDir = path.resolve(__dirname, '..');
const onWindows = process.platform === 'win32';
const libraryName = libraryFileName();
// The package's own library for this platform, if it ships one.
const shippedMonitor = SHIPPED_LIBRARIES[platformTag()];

class LocationError extends Error {}

const libraryIn = (folder) => path.join(folder, 'lib', libraryName);
const isFile = (file) => { try { return fs.statSync(file).isFile(); } catch { return false; } };

// The library this package ships: the packaged prebuild first, then a local build.
function shippedFolders() {
  if (!shippedMonitor) return [];
  return ['prebuilds', 'build'].map((dir) => path.join(packageDir, dir, platformTag(), 'monitors', shippedMonitor));
}

// { file } for a folder that holds lib/<file>, a lib/ folder itself, or the
// library file under any name.
function userFolder(given) {
  const resolved = path.resolve(given);
  let stat;
  try {
    stat = fs.statSync(resolved);
  } catch {
    throw new LocationError(`${resolved}: no such file or folder`);
  }
  if (stat.isDirectory()) {
    if (isFile(libraryIn(resolved))) return { file: libraryIn(resolved) };
    if (path.basename(resolved) === 'lib' && isFile(path.join(resolved, libraryName))) {
      return { file: path.join(resolved, libraryName) };
    }
    throw new LocationError(`${resolved}: the folder holds no lib/${libraryName}`);
  }
  if (!stat.isFile()) throw new LocationError(`${resolved}: not a file or folder`);
  return { file: resolved };
}

// { file, source } for the option, else the environment variable, else the
// shipped library; a LocationError says what was tried.
function locateLibrary({ option, environment = process.env.SENSCOPE_LIBRARY } = {}) {
  if (option !== undefined) return { ...userFolder(option), source: '--library' };
  if (environment) return { ...userFolder(environment), source: 'SENSCOPE_LIBRARY' };
  if (!shippedMonitor) {
    throw new LocationError(`no monitoring library found: ${unshippedReason(process.platform, process.arch)}; ` +
      'name one with --library or SENSCOPE_LIBRARY');
  }
  const folders = shippedFolders();
  const folder = folders.find((candidate) => isFile(libraryIn(candidate)));
  if (!folder) {
    // An installed package has no sources to build from: only a checkout does.
    const fromSources = fs.existsSync(path.join(packageDir, 'CMakeLists.txt'));
    const remedy = onWindows
      ? 'reinstall the package, which ships one, or name the vendor\'s library or another with --library or SENSCOPE_LIBRARY'
      : `${fromSources ? 'build it with npm install' : 'reinstall the package, which ships one'}, ` +
        'or name one with --library or SENSCOPE_LIBRARY';
    throw new LocationError(`no monitoring library found; looked for ${folders.map(libraryIn).join(' and ')} (${remedy})`);
  }
  return { file: libraryIn(folder), source: 'shipped' };
}

module.exports = { locateLibrary, shippedFolders, libraryIn, libraryName, LocationError };
