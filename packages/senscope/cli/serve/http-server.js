'use strict';
// The HTTP side of senscope serve: /metrics, /status.json and the live page,
// GET and HEAD only, with bounded headers, time and connections. Every
// response is built from the feed's latest snapshot.
const http = require('http');
const { renderMetrics, CONTENT_TYPE: METRICS_TYPE } = require('./exposition');

const LIMITS = {
  maxHeaderSize: 8 * 1024,
  headersTimeout: 5000,
  requestTimeout: 10000,
  keepAliveTimeout: 5000,
  connectionsCheckingInterval: 1000,
  maxConnections: 512,
};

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

async function respond(req, res, { feed, assets }) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    // The body of a refused request is not read: the connection closes.
    sendText(res, 405, 'method not allowed', { Allow: 'GET, HEAD', Connection: 'close' });
    return;
  }
  // The path as sent, query aside, compared with the fixed routes; it is not
  // decoded or normalised, so /../ and %2e%2e name nothing.
  const route = String(req.url).split('?')[0];
  if (route === '/metrics') {
    const started = process.hrtime.bigint();
    await feed.whenReady(FIRST_PASS_WAIT_MS);
    send(res, 200, METRICS_TYPE, renderMetrics(feed.snapshot, started));
  } else if (route === '/status.json') {
    await feed.whenReady(FIRST_PASS_WAIT_MS);
    const { up, text, reason } = feed.snapshot;
    const pass = { 'X-Senscope-Pass': String(feed.snapshot.passes) };
    if (up) send(res, 200, 'application/json; charset=utf-8', text, pass);
    else send(res, 503, 'application/json; charset=utf-8', JSON.stringify({ error: reason }), { ...pass, 'Retry-After': '1' });
  } else if (assets.has(route)) {
    const { body, contentType } = assets.get(route);
    send(res, 200, contentType, body, { 'Content-Security-Policy': PAGE_POLICY });
  } else {
    sendText(res, 404, 'not found');
  }
}

function createHttpServer({ feed, assets }) {
  const server = http.createServer(LIMITS, (req, res) => {
    respond(req, res, { feed, assets }).catch((error) => {
      if (!res.headersSent) sendText(res, 500, `internal error: ${error.message}`);
      else res.destroy();
    });
  });
  // Hosts that take no server options in createServer take them as fields.
  for (const name of ['headersTimeout', 'requestTimeout', 'keepAliveTimeout', 'maxConnections']) {
    server[name] = LIMITS[name];
  }
  return server;
}

module.exports = { createHttpServer };
