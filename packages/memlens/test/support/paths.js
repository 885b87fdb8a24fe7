'use strict';
// Where the package and its binaries are, for the platform the tests run on,
// so the same tests run against a Linux and a Windows build.
const path = require('path');

const packageDir = path.resolve(__dirname, '..', '..');
const platform = `${process.platform}-${process.arch}`;
const buildDir = path.join(packageDir, 'build', platform);

module.exports = {
  packageDir,
  // What the package entry loads.
  addon: path.join(packageDir, 'prebuilds', platform, 'memlens.napi.node'),
  // The test build whose host seems to refuse every external buffer.
  noExternalAddon: path.join(buildDir, 'test', 'memlens_no_external.node'),
};
