'use strict';
// One refresh for every reader: a loop that opens the monitoring library
// (again every interval while it cannot be used) and then runs one status
// pass per interval, whatever the number of clients. Readers take the latest
// snapshot, which never waits on the library. While a pass is late the last
// completed one is served, with its age, for up to STALE_INTERVALS.
const { openSession } = require('../session');

// The first pass after an open waits this long (at most an interval), so that
// loads and rates have a window to cover.
const FIRST_SAMPLE_MS = 500;
// The last completed pass is served until it is this many intervals old;
// then, with a pass still running, senscope_up is 0.
const STALE_INTERVALS = 30;
const MAX_SEEN = 4096;

// Resolves when `promise` settles or `ms` have passed, whichever is first.
function atMost(promise, ms) {
  let timer;
  return Promise.race([promise, new Promise((resolve) => { timer = setTimeout(resolve, ms); })])
    .finally(() => clearTimeout(timer));
}

class SensorFeed {
  // locate: () => the library location (throws when there is none);
  // environment: as for openSession; interval: ms between passes; history:
  // a History (history.js) that every completed pass is added to.
  constructor({ locate, environment, interval, history = null }) {
    this.history = history;
    this.locate = locate;
    this.environment = environment;
    this.interval = interval;
    this.session = null;
    this.stopped = false;
    this.timer = null;
    this.step = Promise.resolve();
    this.passes = 0;
    // Every device name a pass has had, for senscope_device_up; at most
    // MAX_SEEN, past which new names are not remembered once gone.
    this.seen = new Set();
    // { up, reason, doc, text, passSeconds, passAt, passes, at }: passAt is
    // when the pass whose readings these are ended (Date.now()).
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
    // A late pass leaves the last one served; one that has not ended by the
    // time that is too old is told to the readers, in place of figures that
    // would silently grow old.
    const bound = STALE_INTERVALS * this.interval;
    const { passAt, passSeconds: lastSeconds } = this.snapshot;
    const stalled = setTimeout(() => {
      const elapsed = Math.round(Number(process.hrtime.bigint() - started) / 1e6);
      this.publish({ up: false, reason: `the status pass has not ended after ${elapsed} ms`,
        passAt, passSeconds: lastSeconds });
    }, Math.max(0, passAt === undefined ? bound : passAt + bound - Date.now()));
    try {
      const text = await this.session.statusText();
      const passSeconds = Number(process.hrtime.bigint() - started) / 1e9;
      this.publish({ up: true, doc: JSON.parse(text), text, passSeconds, passAt: Date.now() });
    } catch (error) {
      const passSeconds = Number(process.hrtime.bigint() - started) / 1e9;
      this.publish({ up: false, reason: `the status pass failed: ${error.message}`, passSeconds,
        passAt: this.snapshot.passAt });
    } finally {
      clearTimeout(stalled);
    }
    return false;
  }

  publish(snapshot) {
    if (snapshot.up) this.passes += 1;
    if (snapshot.up && this.history) this.history.add(snapshot.doc, snapshot.passAt);
    if (snapshot.up) this.remember(snapshot.doc);
    this.snapshot = { ...snapshot, seen: [...this.seen], passes: this.passes, at: Date.now() };
    this.markReady();
  }

  remember(doc) {
    for (const name of Object.keys(doc || {})) {
      if (this.seen.size >= MAX_SEEN) return;
      this.seen.add(name);
    }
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
