'use strict';
// One refresh for every reader: a loop that opens the monitoring library
// (again every interval while it cannot be used) and then runs one status
// pass per interval, whatever the number of clients. Readers take the latest
// snapshot, which never waits on the library.
const { openSession } = require('../session');

// The first pass after an open waits this long (at most an interval), so that
// loads and rates have a window to cover.
const FIRST_SAMPLE_MS = 500;
// A pass still running after this many intervals makes senscope_up 0.
const STALL_INTERVALS = 10;

// Resolves when `promise` settles or `ms` have passed, whichever is first.
function atMost(promise, ms) {
  let timer;
  return Promise.race([promise, new Promise((resolve) => { timer = setTimeout(resolve, ms); })])
    .finally(() => clearTimeout(timer));
}

class SensorFeed {
  // locate: () => the library location (throws when there is none);
  // environment: as for openSession; interval: ms between passes.
  constructor({ locate, environment, interval }) {
    this.locate = locate;
    this.environment = environment;
    this.interval = interval;
    this.session = null;
    this.stopped = false;
    this.timer = null;
    this.step = Promise.resolve();
    this.passes = 0;
    // { up, reason, doc, text, passSeconds, passes, at }
    this.snapshot = { up: false, reason: 'starting: no status pass has completed yet', passes: 0 };
    this.ready = new Promise((resolve) => { this.markReady = resolve; });
  }

  // Resolves once the first pass (or open) has ended, or after `ms`, so that
  // a library that hangs on its first pass holds no reader for long.
  whenReady(ms) {
    return atMost(this.ready, ms);
  }

  start() {
    this.schedule(0);
    return this;
  }

  schedule(delay) {
    if (this.stopped) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      const started = Date.now();
      this.step = this.runStep().then((firstPassDue) => {
        const wait = firstPassDue ? Math.min(this.interval, FIRST_SAMPLE_MS) : this.interval - (Date.now() - started);
        this.schedule(Math.max(0, wait));
      });
    }, delay);
  }

  // One step: an open while there is no session, else a pass. Resolves true
  // when an open succeeded and the first pass is due; never rejects.
  async runStep() {
    if (!this.session) {
      try {
        this.session = await openSession(this.locate(), this.environment);
        if (this.stopped) this.closeSession();
        return true;
      } catch (error) {
        this.publish({ up: false, reason: error.message });
        return false;
      }
    }
    const started = process.hrtime.bigint();
    // A pass that does not end is told to the readers, in place of figures
    // that would silently grow old.
    const stalled = setTimeout(() => {
      this.publish({ up: false, reason: `the status pass has not ended after ${STALL_INTERVALS * this.interval} ms` });
    }, STALL_INTERVALS * this.interval);
    try {
      const text = await this.session.statusText();
      const passSeconds = Number(process.hrtime.bigint() - started) / 1e9;
      this.publish({ up: true, doc: JSON.parse(text), text, passSeconds });
    } catch (error) {
      const passSeconds = Number(process.hrtime.bigint() - started) / 1e9;
      this.publish({ up: false, reason: `the status pass failed: ${error.message}`, passSeconds });
    } finally {
      clearTimeout(stalled);
    }
    return false;
  }

  publish(snapshot) {
    if (snapshot.up) this.passes += 1;
    this.snapshot = { ...snapshot, passes: this.passes, at: Date.now() };
    this.markReady();
  }

  closeSession() {
    if (this.session) this.session.close();
    this.session = null;
  }

  // Stops the loop, lets a step in flight end (for at most graceMs) and
  // closes the library.
  async stop(graceMs) {
    this.stopped = true;
    if (this.timer) clearTimeout(this.timer);
    await atMost(this.step, graceMs);
    this.closeSession();
    this.markReady();
  }
}

module.exports = { SensorFeed };
