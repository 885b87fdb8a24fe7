'use strict';
// Where the command finds the monitoring library. The addon opens the fixed
// relative path lib/<file>, so what is located here is the folder holding
// lib/: the command changes into it before init.
const fs = require('fs');
const os = require('os');
const path = require('path');

const packageDir = path.resolve(__dirname, '..');
const libraryName = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';

class LocationError extends Error {}

const libraryIn = (folder) => path.join(folder, 'lib', libraryName);
const isFile = (file) => { try { return fs.statSync(file).isFile(); } catch { return false; } };

// The library this package ships: the packaged prebuild first, then a local build.
function shippedFolders() {
  const tag = `${process.platform}-${process.arch}`;
  return ['prebuilds', 'build'].map((dir) => path.join(packageDir, dir, tag, 'monitors', 'linux'));
}

// A file under another name, or outside a lib/ folder, is reached through a
// link in a scratch folder that is removed when the process exits.
function stageFile(file) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-library-'));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  fs.mkdirSync(path.join(folder, 'lib'));
  fs.symlinkSync(file, libraryIn(folder));
  return folder;
}

// { folder, file } for a folder that holds lib/<file>, a lib/ folder itself,
// or the library file.
function userFolder(given) {
  const resolved = path.resolve(given);
  let stat;
  try {
    stat = fs.statSync(resolved);
  } catch {
    throw new LocationError(`${resolved}: no such file or folder`);
  }
  if (stat.isDirectory()) {
    if (isFile(libraryIn(resolved))) return { folder: resolved, file: libraryIn(resolved) };
    if (path.basename(resolved) === 'lib' && isFile(path.join(resolved, libraryName))) {
      return { folder: path.dirname(resolved), file: path.join(resolved, libraryName) };
    }
    throw new LocationError(`${resolved}: the folder holds no lib/${libraryName}`);
  }
  if (!stat.isFile()) throw new LocationError(`${resolved}: not a file or folder`);
  const parent = path.dirname(resolved);
  if (path.basename(resolved) === libraryName && path.basename(parent) === 'lib') {
    return { folder: path.dirname(parent), file: resolved };
  }
  return { folder: stageFile(resolved), file: resolved };
}

// { folder, file, source } for the option, else the environment variable,
// else the shipped library; a LocationError says what was tried.
function locateLibrary({ option, environment = process.env.SENSCOPE_LIBRARY } = {}) {
  if (option !== undefined) return { ...userFolder(option), source: '--library' };
  if (environment) return { ...userFolder(environment), source: 'SENSCOPE_LIBRARY' };
  const folders = shippedFolders();
  const folder = folders.find((candidate) => isFile(libraryIn(candidate)));
  if (!folder) {
    throw new LocationError(`no monitoring library found; looked for ${folders.map(libraryIn).join(' and ')}` +
      ' (build it with npm install, or name one with --library or SENSCOPE_LIBRARY)');
  }
  return { folder, file: libraryIn(folder), source: 'shipped' };
}

module.exports = { locateLibrary, shippedFolders, libraryIn, libraryName, LocationError };
