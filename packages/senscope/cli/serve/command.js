'use strict';
// senscope serve: the sensors over HTTP until SIGINT or SIGTERM. The first
// line on stdout is the address served, http://HOST:PORT/. On a signal it
// stops listening, gives requests in flight a moment to finish, closes the
// library and answers 0; 1 when it cannot listen.
const path = require('path');
const { locateLibrary } = require('../library-location');
const { SensorFeed } = require('./sensor-feed');
const { createHttpServer } = require('./http-server');
const { loadPageAssets } = require('./page-assets');

const GRACE_MS = 2000;
// Ctrl-Break is Windows' other way to stop a console program.
const SIGNALS = ['SIGINT', 'SIGTERM', ...(process.platform === 'win32' ? ['SIGBREAK'] : [])];

const urlOf = ({ address, port }) => `http://${address.includes(':') ? `[${address}]` : address}:${port}/`;

function listen(server, { host, port }) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.removeListener('error', reject);
      resolve(server.address());
    });
  });
}

// Stops accepting, closes idle keep-alive connections, and after the grace
// time the connections still open.
function closeServer(server) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      if (server.closeAllConnections) server.closeAllConnections();
      resolve();
    }, GRACE_MS);
    server.close(() => { clearTimeout(timer); resolve(); });
    if (server.closeIdleConnections) server.closeIdleConnections();
  });
}

const nextSignal = () => new Promise((resolve) => {
  const handler = (signal) => {
    for (const name of SIGNALS) process.removeListener(name, handler);
    resolve(signal);
  };
  for (const name of SIGNALS) process.on(name, handler);
});

// The library's place, found again on each retry until it is found, then
// kept: a retry only opens it again. Paths are taken from the directory the
// command started in.
function libraryLocator({ library, environment }) {
  const absolute = (given) => (given ? path.resolve(given) : given);
  const option = absolute(library);
  const variable = absolute(environment.SENSCOPE_LIBRARY);
  let location;
  return () => {
    if (!location) location = locateLibrary({ option, environment: variable });
    return location;
  };
}

async function serve(options, { out, err, environment }) {
  const feed = new SensorFeed({
    locate: libraryLocator({ library: options.library, environment }),
    environment,
    interval: options.interval,
  });
  const server = createHttpServer({ feed, assets: loadPageAssets({ interval: options.interval }) });
  let address;
  try {
    address = await listen(server, options);
  } catch (error) {
    err.write(`senscope: cannot listen on ${options.host} port ${options.port} (${error.code || error.message})\n`);
    return 1;
  }
  // Errors of the listening socket after the start (out of file handles,
  // say) are told and passed over: the server keeps its connections.
  server.on('error', (error) => err.write(`senscope: ${error.code || error.message}\n`));
  const signal = nextSignal();
  feed.start();
  out.write(`${urlOf(address)}\n`);
  await signal;
  await closeServer(server);
  await feed.stop(GRACE_MS);
  // Whatever a host still holds open does not keep the command from ending.
  setTimeout(() => process.exit(0), GRACE_MS).unref();
  return 0;
}

module.exports = { serve };
