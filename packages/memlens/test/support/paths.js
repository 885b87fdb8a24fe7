'use strict';
// Where the package and its binaries are, computed the way index.js does so
// the same tests run against a Linux and a Windows build.
const path = require('path');

const packageDir = path.resolve(__dirname, '..', '..');
const buildDir = path.join(packageDir, 'build', `${process.platform}-${process.arch}`);

module.exports = {
  packageDir,
  // What the package entry loads.
  addon: path.join(buildDir, 'memlens.node'),
  // The test build whose host seems to refuse every external buffer.
  noExternalAddon: path.join(buildDir, 'test', 'memlens_no_external.node'),
};
