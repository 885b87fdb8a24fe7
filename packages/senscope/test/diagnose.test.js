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

// The DLL checks, on any host: the export table is read, never loaded.
const windowsBuild = path.join(__dirname, '..', 'build', 'win32-x64', 'monitors', 'scripted');
const windowsLibrary = path.join(__dirname, '..', 'prebuilds', 'win32-x64', 'monitors', 'windows', 'lib', 'Telvano64.dll');
test('a Windows library: its PE export table tells missing ordinals and the architecture',
  { skip: !(fs.existsSync(windowsBuild) && fs.existsSync(windowsLibrary))
    && 'no win32-x64 build (node scripts/build.js --target win32-x64; npm run test:hosts makes it)' }, () => {
    const { diagnoseInitFailure } = require('../cli/diagnose');
    const dir = scratchFolder();
    const dll = fs.readFileSync(windowsLibrary);
    const otherMachine = Buffer.from(dll);
    otherMachine.writeUInt16LE(0x14c, otherMachine.readUInt32LE(0x3c) + 4);  // i386
    const noExports = Buffer.from(dll);
    noExports.writeUInt32LE(0, noExports.readUInt32LE(0x3c) + 24 + 112);  // the export directory's address
    const write = (name, bytes) => {
      fs.writeFileSync(path.join(dir, name), bytes);
      return path.join(dir, name);
    };
    const cases = [
      [windowsLibrary, /^open failed: Windows refused to load the file/],
      [path.join(windowsBuild, 'no871', 'lib', 'Telvano64.dll'), 'missing entries: ordinal 871 (GetReading)'],
      [path.join(windowsBuild, 'no945', 'lib', 'Telvano64.dll'), /^open failed: /],  // 945 is optional
      [write('i386.dll', otherMachine), 'open failed: built for another architecture (PE machine 0x14c, this is x64)'],
      [write('none.dll', noExports), 'missing entries: ordinal 564 (OpenMonitor), ordinal 712 (CloseMonitor), ' +
        'ordinal 397 (GetDeviceCount), ordinal 268 (RefreshDevice), ordinal 538 (GetDeviceName), ordinal 871 (GetReading)'],
      [write('short.dll', dll.subarray(0, 300)), 'open failed: not a DLL (truncated PE file)'],
      [write('mz.dll', Buffer.from('MZ but nothing else')), 'open failed: not a DLL (not a PE file)'],
    ];
    for (const [file, cause] of cases) {
      const found = diagnoseInitFailure(file, {}, 'win32');
      if (cause instanceof RegExp) assert.match(found, cause, file);
      else assert.equal(found, cause, file);
    }
  });
