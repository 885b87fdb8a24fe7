'use strict';
// Sends UDP datagrams of `size` bytes to host:port at `rate` bytes of payload
// a second, paced by the clock (it catches up after a stall), for `seconds`.
const dgram = require('dgram');

const [host, port, size, rate, seconds] = process.argv.slice(2).map((v, i) => (i === 0 ? v : Number(v)));
const socket = dgram.createSocket('udp4');
const payload = Buffer.alloc(size, 0x5a);
const started = performance.now();
let sent = 0;
const tick = setInterval(() => {
  const elapsed = (performance.now() - started) / 1000;
  if (elapsed >= seconds) {
    clearInterval(tick);
    socket.close();
    return;
  }
  while (sent < Math.floor((elapsed * rate) / size)) {
    socket.send(payload, port, host);
    sent++;
  }
}, 5);
