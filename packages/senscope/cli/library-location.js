'use strict';
// Where the command finds the monitoring library. The addon opens the fixed
// relative path lib/<file>, so what is located here is the folder holding
// lib/: the command changes into it before init. A file under another name
// is staged in a scratch folder as lib/<file>.
const fs = require('fs');
const os = require('os');
const path = require('path');

const { SHIPPED_LIBRARIES, platformTag, libraryFileName } = require('../shipped-files');

const packageDir = path.resolve(__dirname, '..');
const onWindows = process.platform === 'win32';
const libraryName = libraryFileName();
// The package's own library for this platform (a platform it ships none for
// is told where a Linux build would be).
const shippedMonitor = SHIPPED_LIBRARIES[platformTag()] || 'linux';

class LocationError extends Error {}

const libraryIn = (folder) => path.join(folder, 'lib', libraryName);
const isFile = (file) => { try { return fs.statSync(file).isFile(); } catch { return false; } };

// The library this package ships: the packaged prebuild first, then a local build.
function shippedFolders() {
  return ['prebuilds', 'build'].map((dir) => path.join(packageDir, dir, platformTag(), 'monitors', shippedMonitor));
}

// A file under another name, or outside a lib/ folder, is reached through a
// scratch folder holding it as lib/<file>: a link on POSIX systems, a copy on
// Windows (links there need privileges). `release()` removes the folder; it
// also goes when the process exits or is interrupted before that. On POSIX
// the session releases it as soon as init has loaded the library. Windows
// cannot delete a DLL that a process has loaded, so there the command runs
// in a child process and the parent releases the folder when it has ended
// (cli/staged-run.js).
function stageFile(file) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-library-'));
  const remove = () => fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  const interrupted = (signal) => {
    release();
    process.kill(process.pid, signal);
  };
  function release() {
    process.removeListener('exit', remove);
    process.removeListener('SIGINT', interrupted);
    process.removeListener('SIGTERM', interrupted);
    remove();
  }
  process.on('exit', remove);
  // The default of these signals ends the process without 'exit' handlers.
  if (!onWindows) {
    process.once('SIGINT', interrupted);
    process.once('SIGTERM', interrupted);
  }
  try {
    fs.mkdirSync(path.join(folder, 'lib'));
    if (onWindows) fs.copyFileSync(file, libraryIn(folder));
    else fs.symlinkSync(file, libraryIn(folder));
  } catch (error) {
    release();
    throw new LocationError(`${file}: cannot be staged as lib/${libraryName} (${error.code || error.message})`);
  }
  return { folder, release };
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
  return { ...stageFile(resolved), file: resolved, staged: true };
}

// { folder, file, source } for the option, else the environment variable,
// else the shipped library; a LocationError says what was tried.
function locateLibrary({ option, environment = process.env.SENSCOPE_LIBRARY } = {}) {
  if (option !== undefined) return { ...userFolder(option), source: '--library' };
  if (environment) return { ...userFolder(environment), source: 'SENSCOPE_LIBRARY' };
  const folders = shippedFolders();
  const folder = folders.find((candidate) => isFile(libraryIn(candidate)));
  if (!folder) {
    const remedy = onWindows
      ? 'reinstall the package, which ships one, or name the vendor\'s library or another with --library or SENSCOPE_LIBRARY'
      : 'build it with npm install, or name one with --library or SENSCOPE_LIBRARY';
    throw new LocationError(`no monitoring library found; looked for ${folders.map(libraryIn).join(' and ')} (${remedy})`);
  }
  return { folder, file: libraryIn(folder), source: 'shipped' };
}

module.exports = { locateLibrary, shippedFolders, libraryIn, libraryName, LocationError };
