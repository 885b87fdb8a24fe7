'use strict';
// senscope serve against what a network brings: slow clients holding
// connections open, a stop while keep-alive clients are busy, requests that
// name another site as Host (DNS rebinding), absolute-form targets, the
// address printed for every address, and a library whose passes are late.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { startServe, request, rawExchange, eventually, scenarioFile, endedBy } = require('./support/serve');
const { host, reasons, skipIn } = require('./support/hosts');
const { startSlowClients } = require('./support/slow-clients');
const { scratchFolder } = require('./support/linux');

const noSignals = process.platform === 'win32'
  ? { skip: 'Windows has no SIGTERM to send: child.kill() ends the process at once' } : {};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A stand-in scenario whose passes each take at least delayMs.
function slowScenario(delayMs) {
  const file = path.join(scratchFolder(), `slow-${delayMs}.json`);
  const fixture = JSON.parse(fs.readFileSync(scenarioFile, 'utf8'));
  fixture.devices[0].readings[0].delayMicros = delayMs * 1000;
  fs.writeFileSync(file, JSON.stringify(fixture));
  return file;
}

// A request that fails after ms rather than waiting on.
function requestWithin(url, ms, options) {
  return Promise.race([request(url, options),
    pause(ms).then(() => { throw new Error(`no answer within ${ms} ms`); })]);
}

const statusOf = (answer) => Number((answer.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1]);

// Each scrape must be answered within a second; under wine, whose sockets
// are far slower and a loaded machine stalls them for seconds, within six
// (when the slow clients win, none is).
const answerBound = process.platform === 'win32' ? 6000 : 1000;
// Under wine on a machine of fewer than four cores, 1,000 reconnecting
// clients leave the server no time for a scrape whatever it does; every
// Linux host runs the attack.
const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
const attackHost = process.platform === 'win32' && cores < 4
  ? { skip: `wine's sockets on ${cores} cores cannot carry 1,000 reconnecting clients; the Linux hosts run it` } : {};

test('1,000 slow clients that reconnect when closed do not keep scrapes out', attackHost, async (t) => {
  const server = await startServe();
  t.after(() => server.stop());
  const slow = await startSlowClients(server.port, 1000);
  t.after(() => slow.stop());
  const keptAlive = new http.Agent({ keepAlive: true, maxSockets: 1 });
  t.after(() => keptAlive.destroy());
  // Over 8 s, past the slow clients' first header timeouts and reconnects:
  // a scrape on a new connection and one on a kept-alive one every 200 ms.
  const failures = [];
  let scrapes = 0;
  const until = Date.now() + 8000;
  while (Date.now() < until) {
    for (const agent of [false, keptAlive]) {
      scrapes += 1;
      try {
        const { status, body } = await requestWithin(`${server.url}metrics`, answerBound, { agent });
        if (status !== 200 || !/^senscope_up 1$/m.test(body)) failures.push(`HTTP ${status}`);
      } catch (error) {
        failures.push(error.message);
      }
    }
    await pause(200);
  }
  assert.deepEqual(failures, [], `${failures.length} of ${scrapes} scrapes failed`);
});

test('SIGTERM with 200 busy keep-alive clients: every request sent is answered',
  { ...noSignals, ...skipIn({ bun: reasons.closeDropsKeptAlive }) }, async () => {
  const server = await startServe();
  const clients = Array.from({ length: 200 }, () => new http.Agent({ keepAlive: true, maxSockets: 1 }));
  // Every client has its connection before the stop.
  await Promise.all(clients.map((agent) => request(`${server.url}metrics`, { agent })));
  const results = [];
  // Each client asks again as soon as it is answered, until a request fails.
  const loops = clients.map(async (agent) => {
    for (;;) {
      const sentAt = Date.now();
      try {
        const { status } = await request(`${server.url}metrics`, { agent });
        results.push({ sentAt, status });
      } catch (error) {
        results.push({ sentAt, error: error.code || error.message });
        return;
      }
    }
  });
  await pause(1000);
  const signalledAt = Date.now();
  const end = await server.stop('SIGTERM');
  await Promise.all(loops);
  for (const agent of clients) agent.destroy();
  // A refused connection carried no request: the client knows to ask again
  // elsewhere. A reset or a hang-up loses one that was sent.
  const lost = results.filter((result) => result.error && result.error !== 'ECONNREFUSED');
  const refused = results.filter((result) => result.error === 'ECONNREFUSED');
  assert.deepEqual(lost, [], `${lost.length} requests sent on open connections got no answer`);
  assert.ok(refused.every((result) => result.sentAt >= signalledAt), 'refused only after the signal');
  assert.equal(refused.length, 200, 'each client ends on a refused connection');
  assert.ok(results.filter((result) => result.sentAt < signalledAt).length > 400, 'the clients were busy');
  assert.deepEqual(end, endedBy('SIGTERM'));
});

// [Host, status]: IP literals, localhost and the machine's name (any case,
// with or without the port) are answered; other names get 421; what names
// no host at all, 400.
const HOSTS = [
  ['127.0.0.1', 200],
  ['127.0.0.1:PORT', 200],
  ['10.1.2.3:80', 200],
  ['[::1]:PORT', 200],
  ['[::ffff:127.0.0.1]', 200],
  ['localhost', 200],
  ['LOCALHOST:PORT', 200],
  ['localhost.', 200],
  [os.hostname(), 200],
  [`${os.hostname().toUpperCase()}:PORT`, 200],
  ['evil.example', 421],
  ['evil.example:PORT', 421],
  ['localhost.evil.example', 421],
  ['127.0.0.1.evil.example', 421],
  ['box.lan', 421],
  ['', 400],
  ['a b', 400],
  ['[evil.example]', 400],
  ['127.0.0.1:99999', 400],
  ['evil.example:80:80', 400],
];

test('the Host check against DNS rebinding, on loopback and on every address', async (t) => {
  const loopback = await startServe();
  t.after(() => loopback.stop());
  const everywhere = await startServe(['--host', '0.0.0.0', '--allow-host', 'Box.Lan']);
  t.after(() => everywhere.stop());
  assert.match(everywhere.url, /^http:\/\/127\.0\.0\.1:\d+\/$/, 'an address a browser opens');
  await eventually(async () => /listening on every address \(0\.0\.0\.0\) port \d+/.test(everywhere.output().stderr),
    { what: 'the note on standard error' });
  assert.equal(loopback.output().stderr, '');

  for (const [server, allowed] of [[loopback, []], [everywhere, ['box.lan']]]) {
    for (const [given, expected] of HOSTS) {
      const hostHeader = given.replace('PORT', String(server.port));
      const want = allowed.includes(given) ? 200 : expected;
      for (const route of ['/metrics', '/status.json', '/']) {
        const answer = await rawExchange(server.port,
          [`GET ${route} HTTP/1.1\r\nHost: ${hostHeader}\r\nConnection: close\r\n\r\n`]);
        assert.equal(statusOf(answer), want, `${server.url} Host: ${hostHeader} ${route}`);
        if (want === 421) assert.match(answer, /--allow-host/);
      }
    }
  }

  // A scrape from the network, by the machine's address, where it has one.
  const lan = Object.values(os.networkInterfaces()).flat()
    .find((entry) => entry && entry.family === 'IPv4' && !entry.internal);
  if (lan && host === 'deno') t.diagnostic(`no scrape by ${lan.address}: ${reasons.netToLoopbackOnly}`);
  else if (lan) {
    const byAddress = await request(`http://${lan.address}:${everywhere.port}/metrics`);
    assert.equal(byAddress.status, 200, lan.address);
    const byName = await request(`http://${lan.address}:${everywhere.port}/metrics`, { headers: { Host: os.hostname() } });
    assert.equal(byName.status, 200, os.hostname());
  }
});

test('an absolute-form target is served by its path; its authority is checked like Host', async (t) => {
  const server = await startServe();
  t.after(() => server.stop());
  const cases = [
    [`GET http://127.0.0.1:${server.port}/metrics HTTP/1.1`, 200, /^senscope_up 1$/m],
    [`GET HTTP://localhost/status.json?x=1 HTTP/1.1`, 200, /"Board A":/],
    [`GET http://127.0.0.1:${server.port} HTTP/1.1`, 200, /<title>senscope/],
    [`HEAD http://127.0.0.1/assets/page.js HTTP/1.1`, 200, /^HTTP\/1\.1 200/],
    ['GET http://127.0.0.1/nothing HTTP/1.1', 404, /not found/],
    ['GET http://evil.example/metrics HTTP/1.1', 421, /misdirected/],
    ['GET http://a b/metrics HTTP/1.1', 400, /./],
  ];
  for (const [line, status, body] of cases) {
    const answer = await rawExchange(server.port, [`${line}\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`]);
    assert.equal(statusOf(answer), status, `${line}: ${answer.slice(0, 80)}`);
    assert.match(answer, body, line);
  }
});

test('late passes: the last completed pass is served with its age, senscope_up stays 1', async (t) => {
  // Each pass takes 1.5 s, 15 intervals of 100 ms; a pass is served until it
  // is 30 intervals (3 s) old.
  const server = await startServe(['--interval', '100'], { scenario: slowScenario(1500) });
  t.after(() => server.stop());
  await eventually(async () => /^senscope_up 1$/m.test((await request(`${server.url}metrics`)).body),
    { what: 'the first pass' });
  const seen = [];
  const until = Date.now() + 4000;
  while (Date.now() < until) {
    const metrics = await request(`${server.url}metrics`);
    const status = await request(`${server.url}status.json`);
    seen.push({
      at: Date.now(),
      up: /^senscope_up 1$/m.test(metrics.body),
      temperature: /^senscope_temperature_celsius\{device="Board A",sensor="CPU Temperature"\} 41\.5$/m.test(metrics.body),
      age: Number((metrics.body.match(/^senscope_last_pass_age_seconds (\S+)$/m) || [])[1]),
      status: status.status,
      pass: status.headers['x-senscope-pass'],
      passAge: Number(status.headers['x-senscope-pass-age']),
    });
    await pause(100);
  }
  assert.deepEqual(seen.filter((s) => !s.up || !s.temperature || s.status !== 200), [], 'no gap in the readings');
  const ages = seen.map((s) => s.age);
  assert.ok(ages.every((age) => age >= 0 && age < 3), ages.join(' '));
  assert.ok(Math.max(...ages) > 1, `the age grows while a pass is late: ${ages.join(' ')}`);
  // Within one pass the age grows with the clock.
  const [a, b] = [seen[0], seen.filter((s) => s.pass === seen[0].pass).pop()];
  if (a !== b) {
    const grown = b.passAge - a.passAge;
    const elapsed = (b.at - a.at) / 1000;
    assert.ok(Math.abs(grown - elapsed) < 0.3, `age grew ${grown} s in ${elapsed} s`);
  }
});

test('a pass older than 30 intervals: senscope_up 0 with its age, readings gone until a pass ends', async (t) => {
  // Passes of 5 s at an interval of 100 ms: served for 3 s, then stale.
  const server = await startServe(['--interval', '100'], { scenario: slowScenario(5000) });
  t.after(() => server.stop());
  const first = await request(`${server.url}metrics`);
  assert.match(first.body, /^senscope_up 0$/m);
  assert.match(first.body, /^senscope_error_info\{reason="the status pass has not ended after 3\d\d\d ms"\} 1$/m);
  assert.doesNotMatch(first.body, /senscope_last_pass_age_seconds/, 'no pass has completed');
  const metricsWhen = (pattern, what) => eventually(async () => {
    const { body } = await request(`${server.url}metrics`);
    return pattern.test(body) && body;
  }, { what });
  const back = await metricsWhen(/^senscope_up 1$/m, 'the first pass to end');
  assert.match(back, /^senscope_temperature_celsius\{device="Board A",sensor="CPU Temperature"\} 41\.5$/m);
  const stale = await metricsWhen(/^senscope_up 0$/m, 'the next pass to grow too late');
  assert.doesNotMatch(stale, /senscope_temperature_celsius/);
  assert.match(stale, /senscope_error_info\{reason="the status pass has not ended after \d+ ms"\} 1/);
  const age = Number(stale.match(/^senscope_last_pass_age_seconds (\S+)$/m)[1]);
  assert.ok(age >= 3 && age < 5, `age ${age}`);
  assert.equal((await request(`${server.url}status.json`)).status, 503);
});
