'use strict';
// Why init() resolved false, and what to do about it. The addon reports only
// true or false; this looks at the library file from the outside, as the
// senscope command does (missing, not a library of this system or
// architecture, lacking entries the addon needs), and at the libraries the
// process has loaded: one loaded from another file, or the named file loaded
// whole but not open (its OpenMonitor failed, or a deInit() came after the
// init), or a whole file the system loader refused.
const path = require('path');
const fs = require('fs');
const { openFailure, fileProblem } = require('./cli/diagnose');
const { libraryFileName } = require('./shipped-files');
const { loadedMonitorLibraries, sameFile } = require('./cli/loaded-libraries');

const onWindows = process.platform === 'win32';
const libraryName = libraryFileName();
const NAME_IT = 'name the library file to init, as in init(0x80040, { library: require(\'senscope/library\').libraryPath }) ' +
  'for the one this package ships';

// The files the addon's fixed relative path lib/<file> stands for, in the
// order the system tries them: on Windows the executable's folder comes
// before the current directory; elsewhere only the current directory counts.
function libraryCandidates() {
  const inCurrent = path.resolve('lib', libraryName);
  if (!onWindows) return [inCurrent];
  return [path.join(path.dirname(process.execPath), 'lib', libraryName), inCurrent];
}

// { cause, remedy } for a file that is itself wrong.
function problemOf(file, problem, looked) {
  if (problem === 'not found') {
    return { cause: 'not found', remedy: `looked for ${looked.join(' and ')}; ${NAME_IT}` };
  }
  if (problem.startsWith('missing entries')) {
    return { cause: problem, remedy: 'this file is not a whole monitoring library: name one that exports every entry' };
  }
  if (problem === 'a folder, not a library file') {
    return { cause: problem, remedy: `name the library file itself, such as ${path.join(file, 'lib', libraryName)}` };
  }
  if (problem.startsWith('cannot be read')) return { cause: problem, remedy: 'let this process read the file' };
  return { cause: problem, remedy: `name a library built for ${process.platform}-${process.arch}` };
}

// { cause, remedy } for a file that looks whole (fileProblem found nothing
// wrong with it): what the process has loaded
// tells whether the loader refused it, another file holds its place, or it
// loaded and did not open.
function wholeFileFailure(file) {
  const loaded = loadedMonitorLibraries();
  const generic = openFailure(process.env, process.platform);
  if (loaded === null) {
    return { cause: generic, remedy: 'if a deInit() of the instance came after the init(), call init() again' };
  }
  // The process keeps the first library it loaded (another file named later
  // may stay mapped, refused). A host that lists them by address cannot say
  // which that is when there are several.
  const { files, inLoadOrder } = loaded;
  if (files.length > 1 && !inLoadOrder && files.some((candidate) => sameFile(candidate, file))) {
    return {
      cause: `loaded, beside other monitoring libraries (${files.join(', ')}): the process keeps the first it loaded, ` +
        'which this host cannot tell; if it is this one, a deInit() came after the init() or its OpenMonitor reported failure',
      remedy: 'name the file the process loaded first, or use this one in a new process',
    };
  }
  if (files.length > 0 && sameFile(files[0], file)) {
    return {
      cause: 'loaded, but not open: a deInit() of the instance came after the init(), or the library\'s OpenMonitor reported failure',
      remedy: 'call init() again after a deInit(); if it still resolves false, the library refused to open with these flags on this machine',
    };
  }
  if (files.length > 0) {
    return {
      cause: `the process has already loaded the monitoring library from ${files[0]}, and it keeps that one: a named file that is another one resolves false`,
      remedy: `name ${files[0]}, or use ${file} in a new process`,
    };
  }
  if (generic.includes('SENSCOPE_ROOT')) return { cause: generic, remedy: 'point SENSCOPE_ROOT at a folder, or leave it unset' };
  return {
    cause: onWindows ? 'not loaded: Windows refused to load the file (a DLL it needs may be missing), or no init() has tried it yet'
      : 'not loaded: the system loader refused the file (a library it needs may be missing), or no init() has tried it yet',
    remedy: onWindows ? 'check the DLLs the file imports are on this machine'
      : `check what the file needs with "ldd ${file}"`,
  };
}

function explainInitFailure(library) {
  if (library !== undefined && (typeof library !== 'string' || library === '')) {
    throw new TypeError('library must be a non-empty string when given');
  }
  let looked;
  let file = library;
  if (file === undefined) {
    looked = libraryCandidates();
    file = looked.find((candidate) => fs.existsSync(candidate)) || looked[looked.length - 1];
  }
  file = path.resolve(file);
  const problem = fileProblem(file);
  const { cause, remedy } = problem ? problemOf(file, problem, looked || [file]) : wholeFileFailure(file);
  return { library: file, cause, remedy, message: `cannot use the monitoring library ${file}: ${cause}; ${remedy}` };
}

module.exports = { explainInitFailure, libraryCandidates };
