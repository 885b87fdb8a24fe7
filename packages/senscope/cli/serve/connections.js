'use strict';
// The server's connections, each in one of three insertion-ordered sets:
// waiting (no request has arrived whole yet), active (a request is being
// answered) and idle (kept alive between requests). At the cap a new
// connection takes the place of the oldest waiting one, else of the
// connection idle the longest: clients that trickle their headers in, or
// hold connections open doing nothing, cannot keep a scrape out. Only when
// every connection is answering a request is the new one refused.

class Connections {
  constructor(server, { cap }) {
    this.cap = cap;
    this.waiting = new Set();
    this.active = new Map();  // socket → the response being made on it
    this.idle = new Set();
    this.draining = false;
    this.onEmpty = null;
    server.on('connection', (socket) => this.add(socket));
    // Before the server's own handler, which may answer at once.
    server.prependListener('request', (req, res) => this.started(req.socket, res));
  }

  get size() {
    return this.waiting.size + this.active.size + this.idle.size;
  }

  add(socket) {
    this.waiting.add(socket);
    socket.once('close', () => this.remove(socket));
    if (this.size > this.cap) (oldestOther(this.waiting, socket) || first(this.idle) || socket).destroy();
  }

  remove(socket) {
    this.waiting.delete(socket);
    this.active.delete(socket);
    this.idle.delete(socket);
    if (this.onEmpty && this.size === 0) this.onEmpty();
  }

  started(socket, res) {
    if (!this.waiting.delete(socket) && !this.idle.delete(socket) && !this.active.has(socket)) return;
    this.active.set(socket, res);
    // While draining every answer ends its connection.
    if (this.draining && !res.headersSent) res.setHeader('Connection', 'close');
    res.once('finish', () => {
      if (!this.active.delete(socket)) return;
      if (socket.destroyed) return;
      this.idle.add(socket);
      if (this.draining) socket.end();
    });
  }

  // After the listener has closed: requests that arrive within lingerMs
  // (they were on their way when it closed) are answered with
  // Connection: close, as are those being answered now; then connections
  // with no request are ended, and after graceMs all that are left.
  // Resolves when none is left.
  drain({ lingerMs, graceMs }) {
    this.draining = true;
    for (const res of this.active.values()) if (!res.headersSent) res.setHeader('Connection', 'close');
    return new Promise((resolve) => {
      const timers = [];
      const done = () => { for (const timer of timers) clearTimeout(timer); this.onEmpty = null; resolve(); };
      this.onEmpty = done;
      if (this.size === 0) { done(); return; }
      timers.push(setTimeout(() => {
        for (const socket of [...this.waiting, ...this.idle]) socket.end();
      }, lingerMs));
      timers.push(setTimeout(() => {
        for (const socket of [...this.waiting, ...this.active.keys(), ...this.idle]) socket.destroy();
        done();
      }, graceMs));
    });
  }
}

function first(set) {
  for (const item of set) return item;
  return undefined;
}

// The oldest in the set but `socket` (the one that just came).
function oldestOther(set, socket) {
  for (const item of set) if (item !== socket) return item;
  return undefined;
}

module.exports = { Connections };
