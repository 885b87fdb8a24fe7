'use strict';
// Where the build puts the addon, its test build and the stand-in libraries
// for the platform the tests run on.
const path = require('path');

const packageDir = path.resolve(__dirname, '..', '..');
const buildDir = path.join(packageDir, 'build', `${process.platform}-${process.arch}`);
const libraryFile = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';

module.exports = {
  packageDir,
  inspectAddon: path.join(buildDir, 'test', 'senscope_inspect.node'),
  // A folder whose lib/ holds the stand-in variant: full, no945 or no871.
  variantDir: (variant) => path.join(buildDir, 'monitors', 'scripted', variant),
  libraryFile,
};
