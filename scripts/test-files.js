// The JavaScript test files of each package, listed explicitly: Node 18 and 20
// have no globbing in `node --test`, and helper modules must not run as tests.
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const packages = ['senscope', 'memlens'];

function testFiles(pkg) {
  const dir = path.join(root, 'packages', pkg, 'test');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join(dir, name));
}

module.exports = { root, packages, testFiles };
