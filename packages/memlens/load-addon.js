'use strict';
// Finds and loads a package's native addon with node-gyp-build: a build from
// source in <package>/build/Release (or build/Debug) first, then the binary
// shipped for this platform in <package>/prebuilds/<platform>-<arch>/. When
// neither exists, the error says which platforms have binaries and how to
// build one; errors from loading a binary that exists pass through as they are.
const fs = require('fs');
const path = require('path');
const nodeGypBuild = require('node-gyp-build');

function shippedPlatforms(packageDir) {
  try {
    return fs.readdirSync(path.join(packageDir, 'prebuilds'))
      .filter((name) => /^[a-z0-9]+-[a-z0-9]+$/.test(name))
      .sort();
  } catch {
    return [];
  }
}

function notFound(packageDir, cause) {
  const { name } = require(path.join(packageDir, 'package.json'));
  const platform = `${process.platform}-${process.arch}`;
  const shipped = shippedPlatforms(packageDir);
  const error = new Error(
    `${name}: no native binary for this platform (platform ${process.platform}, ` +
    `architecture ${process.arch}). The package ships binaries for ` +
    `${shipped.length ? shipped.join(' and ') : 'no platform'}. ` +
    `To build one from source, run "npm install" in a clone of the package's ` +
    'repository (needs cmake, make, a C++17 compiler and nlohmann-json), then copy ' +
    `packages/${name}/prebuilds/${platform}/${name}.napi.node to ` +
    `${path.join(packageDir, 'build', 'Release')}${path.sep}, where it is looked for first.`,
    { cause });
  error.code = 'ERR_NATIVE_BINARY_NOT_FOUND';
  return error;
}

function loadAddon(packageDir) {
  let file;
  try {
    file = nodeGypBuild.resolve(packageDir);
  } catch (cause) {
    throw notFound(packageDir, cause);
  }
  return require(file);
}

module.exports = { loadAddon };
