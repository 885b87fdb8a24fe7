'use strict';
// In Windows node.exe: opens the shipped Windows library of the package at
// packageDir, from its own folder (the addon's relative path), and gives back
// the monitor.
const path = require('path');

async function openShippedLibrary(packageDir) {
  const { senscope } = require(packageDir);
  const monitor = new senscope();
  const previous = process.cwd();
  process.chdir(path.join(packageDir, 'prebuilds', 'win32-x64', 'monitors', 'windows'));
  const opened = await monitor.init(0x80040);
  process.chdir(previous);
  if (!opened) throw new Error('init of the Windows library resolved false');
  return monitor;
}

module.exports = { openShippedLibrary };
