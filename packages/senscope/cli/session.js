'use strict';
// Opens the monitoring library through the package's own entry, naming the
// located file to init, so that exactly that file is loaded and the current
// directory stays as it is. An init that resolves false is explained from the
// outside.
const { initFailureMessage } = require('./diagnose');

const DEFAULT_FLAGS = 0x80040;

class SessionError extends Error {}

async function openSession(location, environment = process.env) {
  let senscope;
  try {
    ({ senscope } = require('..'));
  } catch (error) {
    throw new SessionError(`cannot load the senscope addon (${error.message}); reinstall the package (npm install)`);
  }
  const monitor = new senscope();
  if (!(await monitor.init(DEFAULT_FLAGS, { library: location.file }))) {
    throw new SessionError(initFailureMessage(location.file, { environment }));
  }
  return {
    status: async () => JSON.parse(await monitor.status()),
    statusText: () => monitor.status(),
    details: () => monitor.details(),
    close: () => monitor.deInit(),
  };
}

module.exports = { openSession, SessionError };
