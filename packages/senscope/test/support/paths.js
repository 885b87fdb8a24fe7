'use strict';
// Where the build puts the addon, its test build and the stand-in libraries
// for the platform the tests run on: the shipped ones under prebuilds/, the
// test-only ones under build/.
const path = require('path');

const packageDir = path.resolve(__dirname, '..', '..');
const platform = `${process.platform}-${process.arch}`;
const buildDir = path.join(packageDir, 'build', platform);
const prebuildDir = path.join(packageDir, 'prebuilds', platform);
const libraryFile = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';

module.exports = {
  packageDir,
  inspectAddon: path.join(buildDir, 'test', 'senscope_inspect.node'),
  // A folder whose lib/ holds the stand-in variant: full, no945 or no871.
  variantDir: (variant) => (variant === 'full'
    ? path.join(prebuildDir, 'monitors', 'scripted')
    : path.join(buildDir, 'monitors', 'scripted', variant)),
  // A folder whose lib/ holds the misbehaving stand-in of the stress run.
  misbehavingDir: path.join(buildDir, 'monitors', 'misbehaving'),
  libraryFile,
};
