'use strict';
// senscope serve: the sensors over HTTP until SIGINT or SIGTERM. The first
// line on stdout is an address served that a browser can open,
// http://HOST:PORT/. On a signal it stops listening, answers the requests
// that were on their way, closes the library and answers 0; 1 when it cannot
// listen.
const net = require('net');
const path = require('path');
const { locateLibrary } = require('../library-location');
const { SensorFeed } = require('./sensor-feed');
const { createHttpServer } = require('./http-server');
const { loadPageAssets } = require('./page-assets');
const { History } = require('./history');

const GRACE_MS = 2000;
// After the listener closes, requests already on their way on open
// connections are still answered for this long.
const LINGER_MS = 500;
// Ctrl-Break is Windows' other way to stop a console program.
const SIGNALS = ['SIGINT', 'SIGTERM', ...(process.platform === 'win32' ? ['SIGBREAK'] : [])];

// Every address is no address a browser opens: the loopback one of the
// same family is served too.
const WILDCARDS = { '0.0.0.0': '127.0.0.1', '::': '::1' };
const urlOf = ({ address, port }) => {
  const shown = WILDCARDS[address] || address;
  return `http://${shown.includes(':') ? `[${shown}]` : shown}:${port}/`;
};

function listen(server, { host, port }) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.removeListener('error', reject);
      resolve(server.address());
    });
  });
}

// Stops accepting, then drains the open connections (connections.js).
// Node's own http close would also drop the keep-alive connections it deems
// idle, with a request perhaps just arrived on them; net's close only stops
// the listener. Hosts whose server is no net.Server close it their way.
function closeServer(server) {
  if (server instanceof net.Server) net.Server.prototype.close.call(server);
  else server.close();
  return server.connections.drain({ lingerMs: LINGER_MS, graceMs: GRACE_MS });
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
    history: new History(),
  });
  const server = createHttpServer({ feed, assets: loadPageAssets({ interval: options.interval }),
    allowHosts: options.allowHosts });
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
  if (WILDCARDS[address.address]) {
    err.write(`senscope: listening on every address (${address.address}) port ${address.port}, not loopback only\n`);
  }
  await signal;
  await closeServer(server);
  await feed.stop(GRACE_MS);
  // Whatever a host still holds open does not keep the command from ending.
  setTimeout(() => process.exit(0), GRACE_MS).unref();
  return 0;
}

module.exports = { serve };
