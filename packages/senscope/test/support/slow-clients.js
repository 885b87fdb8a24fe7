'use strict';
// Slow clients, in a process of their own so that their sockets do not share
// the event loop of whoever measures: `count` connections that send a
// request's headers one byte a second and open again as soon as the server
// closes them. startSlowClients resolves once all have connected.
const { spawn } = require('child_process');
const net = require('net');

const HEAD = 'GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ';

function trickle(port) {
  let timer;
  const socket = net.connect(port, '127.0.0.1', () => {
    socket.write(HEAD.slice(0, 4));
    timer = setInterval(() => socket.write('a'), 1000);
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    clearInterval(timer);
    setImmediate(() => trickle(port));
  });
  return socket;
}

function runClients(port, count) {
  let connected = 0;
  for (let i = 0; i < count; i++) {
    trickle(port).once('connect', () => {
      connected += 1;
      if (connected === count) process.stdout.write('connected\n');
    });
  }
}

// Resolves { stop() } when `count` slow connections to 127.0.0.1:port are open.
function startSlowClients(port, count) {
  const child = spawn(process.execPath, [__filename, String(port), String(count)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const stop = () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) { resolve(); return; }
    child.once('close', resolve);
    child.kill('SIGKILL');
  });
  process.on('exit', () => child.kill('SIGKILL'));
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => { if (String(chunk).includes('connected')) resolve({ stop }); });
    child.once('close', (code) => reject(new Error(`the slow clients ended (${code}) before all had connected`)));
  });
}

if (require.main === module) runClients(Number(process.argv[2]), Number(process.argv[3]));

module.exports = { startSlowClients };
