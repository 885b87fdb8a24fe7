'use strict';
// An app folder for the bundler tests: node_modules holds both packages (as
// links to this tree), and the same app is there as CommonJS (app.js) and
// as an ES module (app.mjs). It reaches the stand-in through a subpath of
// the package, senscope/testing, and names its file to init.
const fs = require('fs');
const path = require('path');
const { packageDir } = require('./paths');
const { scratchFolder } = require('./linux');

const BODY = `const monitor = new senscope();
monitor.init(0x80040, { library: libraryPath }).then(async (ok) => {
  console.log(ok, await (ok ? monitor.status() : 'no status'), getBuffer(0, 0).length);
  monitor.deInit();
});
`;

function bundleApp() {
  const dir = scratchFolder();
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'commonjs' }));
  fs.mkdirSync(path.join(dir, 'node_modules'));
  for (const pkg of ['senscope', 'memlens']) {
    fs.symlinkSync(path.resolve(packageDir, '..', pkg), path.join(dir, 'node_modules', pkg), 'dir');
  }
  fs.writeFileSync(path.join(dir, 'app.js'), `const { senscope } = require('senscope');
const { getBuffer } = require('memlens');
const { libraryPath } = require('senscope/testing');
${BODY}`);
  fs.writeFileSync(path.join(dir, 'app.mjs'), `import { senscope } from 'senscope';
import { getBuffer } from 'memlens';
import { libraryPath } from 'senscope/testing';
${BODY}`);
  return dir;
}

module.exports = { bundleApp };
