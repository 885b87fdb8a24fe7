'use strict';
// Opens the monitoring library through the package's own entry: change into
// the folder that holds lib/ (the addon opens that fixed relative path), init,
// and change back. An init that resolves false is explained from the outside.
const path = require('path');
const { initFailureMessage } = require('./diagnose');
const { libraryIn } = require('./library-location');
const { shownFile } = require('./staged-run');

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
  const previous = process.cwd();
  try {
    process.chdir(location.folder);
  } catch (error) {
    throw new SessionError(`cannot change into ${location.folder} (${error.code || error.message})`);
  }
  const monitor = new senscope();
  let opened;
  try {
    // Windows' loader looks beside the executable before the current
    // directory, so a lib\ there would win: name the file itself.
    opened = await monitor.init(DEFAULT_FLAGS, ...(process.platform === 'win32'
      ? [{ library: path.resolve(libraryIn(location.folder)) }] : []));
  } finally {
    process.chdir(previous);
    // Once loaded, the library no longer needs its file (POSIX systems only).
    if (location.release && process.platform !== 'win32') location.release();
  }
  if (!opened) {
    throw new SessionError(initFailureMessage(location.staged ? location.file : libraryIn(location.folder),
      { shown: shownFile(location, environment), environment }));
  }
  return {
    status: async () => JSON.parse(await monitor.status()),
    statusText: () => monitor.status(),
    details: () => monitor.details(),
    close: () => monitor.deInit(),
  };
}

module.exports = { openSession, SessionError };
