'use strict';
// The HTTP side of senscope serve: /metrics, /status.json and the live page,
// GET and HEAD only, for the hosts it may be named by, with bounded headers,
// time and connections. Every response is built from the feed's latest
// snapshot.
const http = require('http');
const { renderMetrics, CONTENT_TYPE: METRICS_TYPE } = require('./exposition');
const { Connections } = require('./connections');
const { requestTarget } = require('./request-target');
const { hostChecker } = require('./host-check');

const LIMITS = {
  maxHeaderSize: 8 * 1024,
  headersTimeout: 5000,
  requestTimeout: 10000,
  keepAliveTimeout: 5000,
  connectionsCheckingInterval: 1000,
};
// Connections past this many take the place of one that has sent no whole
// request (see connections.js).
const MAX_CONNECTIONS = 512;

const COMMON_HEADERS = { 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-store' };
// How long a request made before the first pass ended waits for it.
const FIRST_PASS_WAIT_MS = 5000;
const PAGE_POLICY = "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:";

function send(res, status, contentType, body, extra = {}) {
  res.writeHead(status, { ...COMMON_HEADERS, 'Content-Type': contentType,
    'Content-Length': Buffer.byteLength(body), ...extra });
  res.end(body);
}

const sendText = (res, status, text, extra) => send(res, status, 'text/plain; charset=utf-8', `${text}\n`, extra);

// The `since` of a query ("since=1767150000.5"): -Infinity when there is
// none, NaN when it is not a number of seconds.
function sinceOf(url) {
  const query = String(url).split('?')[1];
  const given = (query || '').split('&').find((pair) => pair.startsWith('since='));
  if (given === undefined) return -Infinity;
  return /^since=\d{1,12}(\.\d{1,6})?$/.test(given) ? Number(given.slice(6)) : NaN;
}

// A refused Host is told without echoing it.
function refusedHost(res, verdict) {
  if (verdict === 'bad') sendText(res, 400, 'bad request: the Host header names no host', { Connection: 'close' });
  else {
    sendText(res, 421, 'misdirected request: this server answers for its IP addresses, localhost and its own '
      + 'host name; start it with --allow-host NAME to answer for another name');
  }
}

async function respond(req, res, { feed, assets, checkHost }) {
  const { authority, path: route } = requestTarget(req.url);
  // HTTP/1.0 may leave Host out; Node refuses an HTTP/1.1 request without it.
  for (const host of [authority, req.headers.host]) {
    const verdict = host === null || host === undefined ? 'allowed' : checkHost(host);
    if (verdict !== 'allowed') { refusedHost(res, verdict); return; }
  }
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    // The body of a refused request is not read: the connection closes.
    sendText(res, 405, 'method not allowed', { Allow: 'GET, HEAD', Connection: 'close' });
    return;
  }
  // The path as sent, query aside, is compared with the fixed routes; it is
  // not decoded or normalised, so /../ and %2e%2e name nothing.
  if (route === '/metrics') {
    const started = process.hrtime.bigint();
    await feed.whenReady(FIRST_PASS_WAIT_MS);
    send(res, 200, METRICS_TYPE, renderMetrics(feed.snapshot, started));
  } else if (route === '/status.json') {
    await feed.whenReady(FIRST_PASS_WAIT_MS);
    const { up, text, reason, passAt } = feed.snapshot;
    const pass = { 'X-Senscope-Pass': String(feed.snapshot.passes),
      ...(passAt === undefined ? {} : { 'X-Senscope-Pass-Age': ((Date.now() - passAt) / 1000).toFixed(3) }) };
    if (up) send(res, 200, 'application/json; charset=utf-8', text, pass);
    else send(res, 503, 'application/json; charset=utf-8', JSON.stringify({ error: reason }), { ...pass, 'Retry-After': '1' });
  } else if (route === '/history.json') {
    const since = sinceOf(req.url);
    if (Number.isNaN(since)) {
      sendText(res, 400, 'bad request: since takes a time in seconds since 1970, as /history.json gives');
      return;
    }
    await feed.whenReady(FIRST_PASS_WAIT_MS);
    const history = feed.history ? feed.history.toJSON(Date.now(), since) : { step: 0, times: [], series: [] };
    send(res, 200, 'application/json; charset=utf-8', JSON.stringify(history));
  } else if (assets.has(route)) {
    const { body, contentType } = assets.get(route);
    send(res, 200, contentType, body, { 'Content-Security-Policy': PAGE_POLICY });
  } else {
    sendText(res, 404, 'not found');
  }
}

// allowHosts: names to answer for beside IP literals, localhost and the
// machine's own; maxConnections: the cap (tests give a small one).
function createHttpServer({ feed, assets, allowHosts = [], maxConnections = MAX_CONNECTIONS }) {
  const checkHost = hostChecker({ allowed: allowHosts });
  const server = http.createServer(LIMITS, (req, res) => {
    respond(req, res, { feed, assets, checkHost }).catch((error) => {
      if (!res.headersSent) sendText(res, 500, `internal error: ${error.message}`);
      else res.destroy();
    });
  });
  // Hosts that take no server options in createServer take them as fields.
  for (const name of ['headersTimeout', 'requestTimeout', 'keepAliveTimeout']) {
    server[name] = LIMITS[name];
  }
  server.connections = new Connections(server, { cap: maxConnections });
  return server;
}

module.exports = { createHttpServer };
