'use strict';
// senscope/diagnose: why init() resolved false, for the file the addon's
// relative path stands for or a file an app names.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { explainInitFailure } = require('senscope/diagnose');
const { variantDir, libraryFile } = require('./support/paths');
const { scratchFolder } = require('./support/linux');

const onWindows = process.platform === 'win32';

// Runs fn with the current directory changed to dir.
function inDirectory(dir, fn) {
  const previous = process.cwd();
  process.chdir(dir);
  try {
    return fn();
  } finally {
    process.chdir(previous);
  }
}

test('without an argument: the library under lib/ as the addon would find it from here', () => {
  const empty = scratchFolder();
  const missing = inDirectory(empty, () => explainInitFailure());
  assert.equal(missing.cause, 'not found');
  assert.equal(path.basename(missing.library), libraryFile);
  assert.equal(fs.realpathSync(path.dirname(path.dirname(missing.library))), fs.realpathSync(empty));
  assert.equal(missing.message, `cannot use the monitoring library ${missing.library}: not found` +
    (onWindows ? "; the vendor's library is the other choice: name its file with --library or SENSCOPE_LIBRARY" : ''));

  const lacking = inDirectory(variantDir('no871'), () => explainInitFailure());
  assert.equal(lacking.library, path.join(variantDir('no871'), 'lib', libraryFile));
  assert.equal(lacking.cause, `missing entries: ${onWindows ? 'ordinal 871' : 'ordinal_871'} (GetReading)`);
});

test('a file the app names: the cause for each kind of wrong file', () => {
  const dir = scratchFolder();
  const text = path.join(dir, 'notes.txt');
  fs.writeFileSync(text, 'not a library\n');
  const cases = [
    [text, onWindows ? 'open failed: not a DLL (not a PE file)' : 'open failed: not a shared object (not an ELF file)'],
    [dir, 'a folder, not a library file'],
    [path.join(variantDir('full'), 'lib', libraryFile), /^open failed: /],
  ];
  for (const [file, cause] of cases) {
    const result = explainInitFailure(file);
    assert.equal(result.library, path.resolve(file));
    if (cause instanceof RegExp) assert.match(result.cause, cause);
    else assert.equal(result.cause, cause);
  }
  for (const bad of ['', 42, null]) assert.throws(() => explainInitFailure(bad), TypeError);
});
