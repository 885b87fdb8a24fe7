'use strict';
// The monitoring library this package ships for the running platform: on
// Linux the one over sysfs and procfs, on Windows the one over the system's
// own interfaces. The addon opens the fixed relative path lib/Telvano64.*,
// so an app makes `libraryDir` the current directory (process.chdir, on the
// main thread) before its first init. Where none ships, or the install lacks
// the file, both paths are null and `missingReason` says why. Each export is
// its own assignment so that ES modules can import it by name.
const { locateLibrary } = require('./shipped-files');

const found = locateLibrary(__dirname);
exports.libraryDir = found.libraryDir;
exports.libraryPath = found.libraryPath;
exports.missingReason = found.missingReason;
