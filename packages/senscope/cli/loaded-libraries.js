'use strict';
// The monitoring libraries this process has loaded, told from the outside:
// the shared objects the host lists (its diagnostic report, or
// /proc/self/maps where it has none) whose files export every entry the
// addon needs. Nothing is loaded or called.
const fs = require('fs');
const path = require('path');
const { fileProblem } = require('./diagnose');

const onWindows = process.platform === 'win32';

// { files, inLoadOrder } of the shared objects mapped into the process, or
// null when the host cannot tell. The report lists them in load order;
// /proc/self/maps, the fallback, by address.
function sharedObjects() {
  try {
    const report = process.report && process.report.getReport();
    // Bun's report lists none: a list with nothing in it says nothing.
    if (report && Array.isArray(report.sharedObjects) && report.sharedObjects.length) {
      return { files: report.sharedObjects, inLoadOrder: true };
    }
  } catch { /* a host without a usable report */ }
  try {
    const maps = fs.readFileSync('/proc/self/maps', 'utf8');
    const files = maps.split('\n').map((line) => line.split(/\s+/).slice(5).join(' '))
      .filter((file) => file.startsWith('/') && !file.endsWith(' (deleted)'));
    return { files, inLoadOrder: false };
  } catch {
    return null;
  }
}

const realPath = (file) => { try { return fs.realpathSync(file); } catch { return path.resolve(file); } };
const comparable = (file) => (onWindows ? realPath(file).toLowerCase() : realPath(file));

// Whether two paths name one file (a link, a case difference on Windows).
function sameFile(a, b) {
  if (comparable(a) === comparable(b)) return true;
  try {
    const [first, second] = [fs.statSync(a), fs.statSync(b)];
    return first.ino !== 0 && first.ino === second.ino && first.dev === second.dev;
  } catch {
    return false;
  }
}

// The system's own DLLs export hundreds of ordinals, those of the entries
// among them: they, the executable and addons are never the monitoring library.
function couldBeMonitor(file) {
  if (/\.node$/i.test(file) || sameFile(file, process.execPath)) return false;
  const systemRoot = onWindows && (process.env.SystemRoot || process.env.windir);
  return !(systemRoot && comparable(file).startsWith(`${comparable(systemRoot)}${path.sep}`));
}

// { files, inLoadOrder } of the monitoring libraries loaded now, in the
// order the host lists them (its report: load order), or null when it cannot
// list them.
function loadedMonitorLibraries() {
  const objects = sharedObjects();
  if (objects === null) return null;
  const unique = [...new Set(objects.files.filter((file) => path.isAbsolute(file)))];
  return { files: unique.filter((file) => couldBeMonitor(file) && fileProblem(file) === null), inLoadOrder: objects.inLoadOrder };
}

module.exports = { loadedMonitorLibraries, sameFile };
