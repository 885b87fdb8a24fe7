'use strict';
// Where the package keeps what it ships for a platform: the monitoring
// library (senscope/library) and the scripted stand-in (senscope/testing).
const fs = require('fs');
const path = require('path');

// Platform tag -> the folder under prebuilds/<tag>/monitors/ that holds the
// real monitoring library's lib/.
const SHIPPED_LIBRARIES = { 'linux-x64': 'linux', 'win32-x64': 'windows' };

const platformTag = (platform = process.platform, arch = process.arch) => `${platform}-${arch}`;

// The file name under lib/ that the addon opens by a relative path when init
// is named no file (on Windows, the executable's folder is searched first).
const libraryFileName = (platform = process.platform) => (platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so');

// Native files cannot be loaded from inside an Electron asar archive, nor can
// a folder there be the current directory; packagers unpack them beside it,
// into app.asar.unpacked.
const unpackedFromAsar = (dir) => dir.replace(/([\\/])app\.asar(?=[\\/]|$)/, '$1app.asar.unpacked');

function monitorsDir(packageDir, kind, platform, arch) {
  return path.join(unpackedFromAsar(packageDir), 'prebuilds', platformTag(platform, arch), 'monitors', kind);
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// { libraryDir, libraryPath, missingReason } of the monitoring library the
// package in packageDir ships for a platform: both paths null, and the reason
// given, where none ships or the install lacks the file.
function locateLibrary(packageDir, platform = process.platform, arch = process.arch) {
  const tag = platformTag(platform, arch);
  const kind = SHIPPED_LIBRARIES[tag];
  const fileName = libraryFileName(platform);
  const missing = (missingReason) => ({ libraryDir: null, libraryPath: null, missingReason });
  if (!kind) {
    return missing(`senscope ships no monitoring library for ${tag}, only for ` +
      `${Object.keys(SHIPPED_LIBRARIES).join(' and ')}; name a monitoring library's file to init, ` +
      'as in init(0x80040, { library: file })');
  }
  const libraryDir = monitorsDir(packageDir, kind, platform, arch);
  const libraryPath = path.join(libraryDir, 'lib', fileName);
  if (!isFile(libraryPath)) {
    return missing(`this install of senscope lacks ${libraryPath}, which the package ships for ${tag}: ` +
      'install the package again, or unpack the file where the app is packed into an archive');
  }
  return { libraryDir, libraryPath, missingReason: null };
}

module.exports = { SHIPPED_LIBRARIES, platformTag, libraryFileName, monitorsDir, locateLibrary };
