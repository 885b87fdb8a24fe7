'use strict';
// Why init() resolved false. The addon reports only true or false; this
// looks at the library file from the outside, as the senscope command does:
// missing, not a library of this system or architecture, lacking entries the
// addon needs, or whole but refused by the system loader or by its own open.
const path = require('path');
const fs = require('fs');
const { diagnoseInitFailure, initFailureMessage } = require('./cli/diagnose');

const libraryName = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';

// The files the addon's fixed relative path lib/<file> stands for, in the
// order the system tries them: on Windows the executable's folder comes
// before the current directory; elsewhere only the current directory counts.
function libraryCandidates() {
  const inCurrent = path.resolve('lib', libraryName);
  if (process.platform !== 'win32') return [inCurrent];
  return [path.join(path.dirname(process.execPath), 'lib', libraryName), inCurrent];
}

function explainInitFailure(library) {
  let file = library;
  if (file === undefined) {
    const candidates = libraryCandidates();
    file = candidates.find((candidate) => fs.existsSync(candidate)) || candidates[candidates.length - 1];
  }
  if (typeof file !== 'string' || file === '') throw new TypeError('library must be a non-empty string when given');
  file = path.resolve(file);
  return { library: file, cause: diagnoseInitFailure(file), message: initFailureMessage(file) };
}

module.exports = { explainInitFailure, libraryCandidates };
