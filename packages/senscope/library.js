'use strict';
// The monitoring library this package ships for the running platform: on
// Linux the one over sysfs and procfs, on Windows the one over the system's
// own interfaces. An app names `libraryPath` to init
// (`init(flags, { library: libraryPath })`), on any thread, with no change
// of directory. Where none ships, or the install lacks the file, both paths
// are null and `missingReason` says why. Each export is
// its own assignment so that ES modules can import it by name.
const { locateLibrary } = require('./shipped-files');

const found = locateLibrary(__dirname);
exports.libraryDir = found.libraryDir;
exports.libraryPath = found.libraryPath;
exports.missingReason = found.missingReason;
