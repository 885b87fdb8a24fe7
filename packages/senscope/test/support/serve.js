'use strict';
// Runs `senscope serve` in a child process for tests: its address from the
// first line of stdout, plain HTTP requests to it, and its end.
const { spawn } = require('child_process');
const http = require('http');
const net = require('net');
const path = require('path');
const { cliScript } = require('./linux');
const { variantDir } = require('./paths');
const { host } = require('./hosts');

const scenarioFile = path.join(__dirname, '..', 'fixtures', 'serve', 'scenario.json');

function serveEnv(extra) {
  const env = { ...process.env, ...extra };
  for (const name of ['SENSCOPE_LIBRARY', 'SENSCOPE_ROOT', 'SENSCOPE_SCRIPTED_SCENARIO']) {
    if (!(name in extra)) delete env[name];
  }
  return env;
}

// Servers a failed test left running end with the test process.
const running = new Set();
process.on('exit', () => { for (const child of running) child.kill('SIGKILL'); });

// Starts serve on a free port. Resolves { url, port, child, output(), stop() }
// once the address is printed; rejects when the child ends first.
function startServe(args = [], { env = {}, scenario = scenarioFile, cwd } = {}) {
  const library = args.includes('--library') ? [] : ['--library', variantDir('full')];
  const child = spawn(process.execPath, [cliScript, 'serve', '--port', '0', ...library, ...args], {
    env: serveEnv({ ...(scenario ? { SENSCOPE_SCRIPTED_SCENARIO: scenario } : {}), ...env }),
    stdio: ['ignore', 'pipe', 'pipe'],
    cwd,
  });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  running.add(child);
  const ended = new Promise((resolve) => child.on('close', (code, signal) => {
    running.delete(child);
    resolve({ code, signal });
  }));
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const line = stdout.split('\n');
      if (line.length < 2) return;
      const url = line[0];
      resolve({
        url,
        port: Number(new URL(url).port),
        child,
        output: () => ({ stdout, stderr }),
        ended,
        // Sends the signal; resolves { code, signal } when the child has ended.
        stop: (signal = 'SIGTERM') => { child.kill(signal); return ended; },
      });
    });
    ended.then(({ code }) => reject(new Error(`serve ended (exit ${code}) before its address:\n${stderr}`)));
  });
}

// One request; resolves { status, headers, body } (body a string).
function request(url, { method = 'GET', headers = {}, agent = false } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers, agent }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

// Raw bytes to the port; resolves with everything the server sent until it
// closed the connection (or `waitMs` passed).
function rawExchange(port, chunks, { gapMs = 0, waitMs = 15000 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let received = '';
    let closed = false;
    const timer = setTimeout(() => socket.destroy(), waitMs);
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { received += chunk; });
    socket.on('error', () => {});
    socket.on('close', () => { closed = true; clearTimeout(timer); resolve(received); });
    (async () => {
      for (const chunk of chunks) {
        if (closed) return;
        socket.write(chunk);
        if (gapMs) await new Promise((r) => setTimeout(r, gapMs));
      }
    })();
  });
}

// Polls until fn() resolves truthy, or fails after `ms`.
async function eventually(fn, { ms = 20000, every = 100, what = 'the condition' } = {}) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

// How a child that handles the signal and exits 0 is seen to end: Deno
// reports the signal it sent, not the child's exit code.
const endedBy = (signal) => (host === 'deno' ? { code: null, signal } : { code: 0, signal: null });

module.exports = { startServe, request, rawExchange, eventually, scenarioFile, serveEnv, endedBy };
