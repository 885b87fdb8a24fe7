'use strict';
// senscope/diagnose: why init() resolved false, for the file the addon's
// relative path stands for or a file an app names.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { explainInitFailure } = require('senscope/diagnose');
const { variantDir, libraryFile } = require('./support/paths');
const { scratchFolder } = require('./support/linux');

const onWindows = process.platform === 'win32';
// Whether this host lets a script list what the process has loaded (Deno
// reads /proc/self/maps only with --allow-all); without it a whole file's
// failures are not told apart.
const canList = require('../cli/loaded-libraries').loadedMonitorLibraries() !== null;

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
  // Where it looked, and how to name the file instead.
  const looked = onWindows ? [path.join(path.dirname(process.execPath), 'lib', libraryFile), missing.library]
    : [missing.library];
  assert.equal(missing.remedy, `looked for ${looked.join(' and ')}; name the library file to init, as in ` +
    "init(0x80040, { library: require('senscope/library').libraryPath }) for the one this package ships");
  assert.equal(missing.message, `cannot use the monitoring library ${missing.library}: not found; ${missing.remedy}`);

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
    // Whole, but this process has not loaded it.
    [path.join(variantDir('full'), 'lib', libraryFile), canList ? /^not loaded: / : /^open failed: /],
  ];
  for (const [file, cause] of cases) {
    const result = explainInitFailure(file);
    assert.equal(result.library, path.resolve(file));
    if (cause instanceof RegExp) assert.match(result.cause, cause);
    else assert.equal(result.cause, cause);
    assert.ok(result.remedy.length > 0 && result.message.endsWith(`${result.cause}; ${result.remedy}`), result.message);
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

// What the process has loaded tells a whole file's failures apart: named
// after a deInit, it is loaded but not open; another file, after the
// process loaded its one library, is refused for that one, in a Worker too.
test('a whole file: loaded but not open after a deInit, or another file than the one loaded',
  { skip: !canList && 'this host does not let a script list what the process has loaded' }, () => {
  const file = path.join(variantDir('full'), 'lib', libraryFile);
  const copy = path.join(scratchFolder(), 'copied.lib');
  fs.copyFileSync(file, copy);
  const script = `
    const { Worker } = require('worker_threads');
    const { senscope } = require(${JSON.stringify(require.resolve('..'))});
    const { explainInitFailure } = require(${JSON.stringify(require.resolve('../diagnose'))});
    const [file, copy] = process.argv.slice(1);
    const inWorker = \`
      const { parentPort, workerData } = require('worker_threads');
      const { senscope } = require(workerData.addon);
      const { explainInitFailure } = require(workerData.diagnose);
      new senscope().init(0, { library: workerData.copy })
        .then((copyInited) => parentPort.postMessage({ copyInited, other: explainInitFailure(workerData.copy) }));
    \`;
    (async () => {
      const monitor = new senscope();
      const inited = await monitor.init(0, { library: file });
      monitor.deInit();
      const worker = new Worker(inWorker, { eval: true, workerData: { copy,
        addon: require.resolve(${JSON.stringify(require.resolve('..'))}), diagnose: ${JSON.stringify(require.resolve('../diagnose'))} } });
      const fromWorker = await new Promise((resolve, reject) => { worker.on('message', resolve); worker.on('error', reject); });
      const report = process.report && process.report.getReport();
      const inLoadOrder = Boolean(report && Array.isArray(report.sharedObjects) && report.sharedObjects.length);
      console.log(JSON.stringify({ inited, ...fromWorker, afterDeInit: explainInitFailure(file), inLoadOrder }));
    })();
  `;
  const child = spawnSync(process.execPath, ['-e', script, file, copy], { encoding: 'utf8', timeout: 60000 });
  assert.equal(child.status, 0, child.stderr);
  const { inited, copyInited, afterDeInit, other, inLoadOrder } = JSON.parse(child.stdout);
  assert.deepEqual([inited, copyInited], [true, false]);
  if (!inLoadOrder) {
    // A host that lists what it mapped by address (Bun) cannot tell which of
    // the two loaded files the process keeps, and says so.
    for (const explained of [afterDeInit, other]) {
      assert.match(explained.cause, /^loaded, beside other monitoring libraries \(.+\): the process keeps the first it loaded/);
    }
    return;
  }
  assert.match(afterDeInit.cause, /^loaded, but not open: a deInit\(\) of the instance came after the init\(\)/);
  assert.match(afterDeInit.remedy, /^call init\(\) again/);
  assert.equal(fs.realpathSync(other.library), fs.realpathSync(copy));
  assert.match(other.cause, /^the process has already loaded the monitoring library from (.+), and it keeps that one/);
  const loaded = /from (.+), and it keeps/.exec(other.cause)[1];
  assert.equal(fs.realpathSync(loaded).toLowerCase(), fs.realpathSync(file).toLowerCase());
  assert.equal(other.remedy, `name ${loaded}, or use ${other.library} in a new process`);
});
