'use strict';
// On Windows a lib\Telvano64.dll beside the executable is the first place
// the system loader looks for the addon's relative path. A file named to
// init is loaded as it is, from a folder with any name, and the decoy does
// not stand in for it; an init given no file loads the decoy.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { variantDir, libraryFile } = require('./support/paths');
const { scratchFolder } = require('./support/linux');

const skip = process.platform !== 'win32' && 'the executable\'s folder is searched on Windows only';

// The host copied into a folder of its own, with the stand-in variant that
// lacks GetReading as its lib\Telvano64.dll: the decoy.
function hostWithDecoy() {
  const dir = scratchFolder();
  const host = path.join(dir, path.basename(process.execPath));
  fs.copyFileSync(process.execPath, host);
  fs.mkdirSync(path.join(dir, 'lib'));
  fs.copyFileSync(path.join(variantDir('no871'), 'lib', libraryFile), path.join(dir, 'lib', libraryFile));
  return host;
}

const script = `
  const { senscope } = require(process.env.SENSCOPE_PACKAGE);
  const library = process.argv[1] || undefined;
  const monitor = new senscope();
  monitor.init(0, library && { library }).then(async (inited) => {
    console.log(JSON.stringify({ inited, status: inited ? await monitor.status() : null }));
    monitor.deInit();
  });
`;

function runIn(host, cwd, library) {
  const { status, stdout, stderr } = spawnSync(host, ['-e', script, library || ''],
    { cwd, env: { ...process.env, SENSCOPE_PACKAGE: require.resolve('..') }, encoding: 'utf8', timeout: 120000 });
  assert.equal(status, 0, stderr);
  return JSON.parse(stdout);
}

test('a named file loads although a lib\\Telvano64.dll sits beside the executable', { skip }, () => {
  const host = hostWithDecoy();
  // The whole stand-in, under another name in a folder whose name is no ASCII.
  const named = path.join(scratchFolder(), 'Bibliothèque Ωμέγα 名前', 'monitor-sim.dll');
  fs.mkdirSync(path.dirname(named));
  fs.copyFileSync(path.join(variantDir('full'), 'lib', libraryFile), named);
  const cwd = variantDir('full');  // a lib\Telvano64.dll under the current directory too

  // Given no file, the decoy beside the executable wins over the current directory's.
  assert.deepEqual(runIn(host, cwd), { inited: false, status: null });
  // Named, exactly that file loads: absolute, and relative to the current directory.
  assert.deepEqual(runIn(host, cwd, named), { inited: true, status: 'null' });
  assert.deepEqual(runIn(host, path.dirname(named), path.basename(named)), { inited: true, status: 'null' });
});
