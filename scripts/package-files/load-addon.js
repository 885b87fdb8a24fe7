'use strict';
// Finds and loads a package's native addon with node-gyp-build: a build from
// source in <package>/build/Release (or build/Debug) first, then the binary
// shipped for this platform in <package>/prebuilds/<platform>-<arch>/. When
// none is found, the error says why: the loader was bundled away from its
// package folder, the install lacks the binary of a platform the package
// ships, or the package ships none for this platform; or a host that runs
// with permissions (Deno) refused one. Other errors from loading a binary
// that exists pass through as they are.
//
// One source, scripts/package-files/load-addon.js in the repository, for both
// packages: the build (scripts/build.js, which npm install runs) copies it
// into packages/memlens/ and packages/senscope/, and each package ships its
// own copy, so that it stands alone. Edit the source, not a copy: the copies
// are build outputs, kept out of git, and a test fails when one differs from
// the source.

// A host that runs scripts with permissions (Deno) refuses reading the
// environment, the package's files or loading a native library to a script
// started without them: name all three, rather than one at a time.
function isPermissionRefusal(cause) {
  return Boolean(cause) && (cause.name === 'NotCapable' || cause.name === 'PermissionDenied' ||
    /^Requires \w+ access/.test(String(cause.message)));
}

function permissionError(cause) {
  const error = new Error('this package\'s loader was refused a permission it needs ' +
    `(${cause.message}): loading a native addon needs access to the environment, to the package's files ` +
    'and to native libraries; in Deno, run the app with --allow-env --allow-read --allow-ffi ' +
    '(deno run --allow-env --allow-read --allow-ffi app.js).', { cause });
  error.code = 'ERR_ACCESS_DENIED';
  return error;
}

// Bundled into an ES module (esbuild --format=esm), a CommonJS module cannot
// require even Node's own modules: say so, rather than fail on "Dynamic
// require of "fs" is not supported".
let fs;
let path;
let nodeGypBuild;
try {
  fs = require('fs');
  path = require('path');
  nodeGypBuild = require('node-gyp-build');
} catch (cause) {
  if (isPermissionRefusal(cause)) throw permissionError(cause);
  const error = new Error('this package\'s loader cannot require Node\'s own modules here ' +
    `(${cause && cause.message}): it was bundled into an ES module. Keep the package out of the bundle ` +
    '(esbuild --external:<package> or --packages=external, webpack externals) and ship its folder ' +
    'in node_modules beside the app.', { cause });
  error.code = 'ERR_NATIVE_BINARY_NOT_FOUND';
  throw error;
}

// The platforms both packages publish binaries for.
const PUBLISHED = ['linux-x64', 'linux-arm64', 'win32-x64'];

// "a, b and c".
function listed(items) {
  return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

// Why a platform that is not published has no binary, and what to do there.
function unpublishedReason(packageDir, name, platform) {
  const [os, arch] = platform.split('-');
  if (os === 'win32') {
    // The Windows binaries are cross-built for x64 alone: there is no build
    // of them to make on Windows itself.
    return `${name}: no native binary for ${platform}: for Windows the package ships x64 binaries only ` +
      '(prebuilds/win32-x64: the addon and, for senscope, the Windows monitoring library), none for ' +
      '32-bit (ia32) or arm64 Windows. Run the app in an x64 Node: 64-bit Windows runs one, and Windows 11 ' +
      'on ARM runs it under its x64 emulation.';
  }
  if (arch === 'arm' || arch === 'ia32') {
    return `${name}: no native binary for ${platform}: the package needs a 64-bit system and a 64-bit Node ` +
      `(it ships binaries for ${listed(PUBLISHED)}). On a Raspberry Pi, install the 64-bit Raspberry Pi OS ` +
      '(or another arm64 system) and the arm64 Node.';
  }
  const binary = path.join('prebuilds', platform, `${name}.napi.node`);
  return `${name}: no native binary for ${platform}: the package ships binaries for ` +
    `${listed(PUBLISHED)} only. To build one, run "npm install" in a clone of the package's ` +
    'repository (needs cmake, make, a C++17 compiler and nlohmann-json), then copy ' +
    `packages/${name}/${binary.split(path.sep).join('/')} to ${path.join(packageDir, 'build', 'Release')}${path.sep}, ` +
    'where it is looked for first.';
}

function isPackageFolder(packageDir, name) {
  try {
    return JSON.parse(fs.readFileSync(path.join(packageDir, 'package.json'), 'utf8')).name === name;
  } catch {
    return false;
  }
}

function notFound(packageDir, name, cause, platform = `${process.platform}-${process.arch}`) {
  const binary = path.join('prebuilds', platform, `${name}.napi.node`);
  let message;
  if (!isPackageFolder(packageDir, name)) {
    message = `${name}: cannot find its native binary, because its loader runs from ${packageDir}, ` +
      `outside the ${name} package folder: it was bundled (esbuild, webpack, rollup). Keep ${name} out of ` +
      `the bundle (esbuild --external:${name} or --packages=external, webpack externals) and ship ` +
      `node_modules/${name} beside the app; with Electron, unpack its prebuilds/ from the asar archive.`;
  } else if (PUBLISHED.includes(platform)) {
    message = `${name}: this install lacks its native binary for ${platform}: ${path.join(packageDir, binary)} ` +
      'is missing. Install the package again (and, for an app packed into an archive, unpack the file).';
  } else {
    message = unpublishedReason(packageDir, name, platform);
  }
  const error = new Error(message, { cause });
  error.code = 'ERR_NATIVE_BINARY_NOT_FOUND';
  return error;
}

function loadAddon(packageDir, name) {
  let file;
  try {
    file = nodeGypBuild.resolve(packageDir);
  } catch (cause) {
    if (isPermissionRefusal(cause)) throw permissionError(cause);
    throw notFound(packageDir, name, cause);
  }
  try {
    return require(file);
  } catch (cause) {
    if (isPermissionRefusal(cause)) throw permissionError(cause);
    throw cause;
  }
}

module.exports = { loadAddon, notFound };
