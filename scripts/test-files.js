// The JavaScript test files of each package, listed explicitly: Node 18 and 20
// have no globbing in `node --test`, and helper modules must not run as tests.
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const packages = ['senscope', 'memlens'];

// The test files of a package under `base`: the repository root, or a
// staged copy of it.
function testFilesUnder(base, pkg) {
  const dir = path.join(base, 'packages', pkg, 'test');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join(dir, name));
}

function testFiles(pkg) {
  return testFilesUnder(root, pkg);
}

module.exports = { root, packages, testFiles, testFilesUnder };
