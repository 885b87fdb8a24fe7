'use strict';
// The scripted stand-in monitoring library shipped with the package, for
// testing an application without the vendor's library or sensor hardware.
// See TESTING.md for the scenario format.
const path = require('path');

const platform = `${process.platform}-${process.arch}`;
const libraryFile = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';
const standInDir = path.join(__dirname, 'prebuilds', platform, 'monitors', 'scripted');

module.exports = {
  // The folder whose lib/ holds the stand-in: make it the current directory
  // of the process before the first init, and the addon loads the stand-in.
  standInDir,
  libraryPath: path.join(standInDir, 'lib', libraryFile),
  // An environment variable naming a scenario file (JSON), read when the
  // stand-in is loaded, that is at the first init of the process.
  scenarioVariable: 'SENSCOPE_SCRIPTED_SCENARIO',
};
