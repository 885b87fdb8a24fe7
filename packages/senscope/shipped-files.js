'use strict';
// Where the package keeps what it ships for a platform: the monitoring
// library (senscope/library) and the scripted stand-in (senscope/testing).
const fs = require('fs');
const path = require('path');

// Platform tag -> the folder under prebuilds/<tag>/monitors/ that holds the
// real monitoring library's lib/.
const SHIPPED_LIBRARIES = { 'linux-x64': 'linux', 'linux-arm64': 'linux', 'win32-x64': 'windows' };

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

// Why a platform has no monitoring library in the package: for Windows, the
// package has the x64 one only; elsewhere, only the platforms listed.
function unshippedReason(platform, arch) {
  const tag = platformTag(platform, arch);
  if (platform === 'win32') {
    return `senscope ships no monitoring library for ${tag}: for Windows it ships the x64 one only ` +
      '(prebuilds/win32-x64/monitors/windows), which an x64 Node loads';
  }
  const tags = Object.keys(SHIPPED_LIBRARIES);
  return `senscope ships no monitoring library for ${tag}, only for ${tags.slice(0, -1).join(', ')} and ${tags[tags.length - 1]}`;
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
    return missing(`${unshippedReason(platform, arch)}; name a monitoring library's file to init, ` +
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

module.exports = { SHIPPED_LIBRARIES, platformTag, libraryFileName, monitorsDir, unshippedReason, locateLibrary };
