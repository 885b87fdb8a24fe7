'use strict';
// The scripted stand-in monitoring library shipped with the package, for
// testing an application without the vendor's library or sensor hardware.
// See TESTING.md for the scenario format. Each export is its own assignment
// so that ES modules can import it by name.
const path = require('path');
const { libraryFileName, monitorsDir } = require('./shipped-files');

// The stand-in's file, to name to init (init(flags, { library: libraryPath })),
// and the folder above its lib/.
exports.standInDir = monitorsDir(__dirname, 'scripted');
exports.libraryPath = path.join(exports.standInDir, 'lib', libraryFileName());
// An environment variable naming a scenario file (JSON), read when the
// stand-in is loaded, that is at the first init of the process.
exports.scenarioVariable = 'SENSCOPE_SCRIPTED_SCENARIO';
