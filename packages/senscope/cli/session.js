'use strict';
// Opens the monitoring library through the package's own entry: change into
// the folder that holds lib/ (the addon opens that fixed relative path), then
// init. An init that resolves false is explained from the outside.
const path = require('path');
const { diagnoseInitFailure } = require('./diagnose');
const { libraryIn } = require('./library-location');

const DEFAULT_FLAGS = 0x80040;

class SessionError extends Error {}

async function openSession(location, environment = process.env) {
  // Paths the library reads relative to the current directory must keep
  // their meaning after the change of directory.
  if (environment.SENSCOPE_ROOT) environment.SENSCOPE_ROOT = path.resolve(environment.SENSCOPE_ROOT);
  let senscope;
  try {
    ({ senscope } = require('..'));
  } catch (error) {
    throw new SessionError(`cannot load the senscope addon (${error.message}); build it with npm install`);
  }
  try {
    process.chdir(location.folder);
  } catch (error) {
    throw new SessionError(`cannot change into ${location.folder} (${error.code || error.message})`);
  }
  const monitor = new senscope();
  if (!(await monitor.init(DEFAULT_FLAGS))) {
    throw new SessionError(`cannot use the monitoring library ${location.file}: ` +
      `${diagnoseInitFailure(libraryIn(location.folder), environment)}`);
  }
  return {
    status: async () => JSON.parse(await monitor.status()),
    statusText: () => monitor.status(),
    details: () => monitor.details(),
    close: () => monitor.deInit(),
  };
}

module.exports = { openSession, SessionError };
