'use strict';
// Churns senscope instances in one environment (the main thread or a
// Worker): status, details, init and deInit at random and side by side,
// instances dropped with requests in flight, forced collections.
//
// Every promise that must settle is tracked with the time it was made:
//   - every init();
//   - status() and details() of an instance that is then dropped: it is
//     dropped right after its own init resolved true, and nothing clears its
//     flag afterwards;
//   - at the end, every request of the instances still held, once a final
//     init of each has succeeded.
// A status resolves a JSON text, a details a string; nothing rejects.
const { generator } = require('./random');

function tracker(boundMs) {
  const open = new Set();
  const failures = [];
  let settled = 0;
  let slowest = 0;
  return {
    failures,
    stats: () => ({ settled, slowestMs: slowest, open: open.size }),
    // Tracks `promise`; check(value) returns a complaint or null.
    track(what, promise, check) {
      const entry = { what, started: Date.now() };
      open.add(entry);
      promise.then((value) => {
        const complaint = check(value);
        if (complaint) failures.push(`${what}: ${complaint}`);
      }, (error) => {
        failures.push(`${what} rejected: ${error && error.message}`);
      }).finally(() => {
        open.delete(entry);
        settled += 1;
        const took = Date.now() - entry.started;
        slowest = Math.max(slowest, took);
        if (took > boundMs) failures.push(`${what} took ${took} ms, beyond its bound of ${boundMs} ms`);
      });
      return promise;
    },
    // Resolves once every tracked promise settled, or after boundMs with
    // the ones still open reported.
    async drain() {
      const deadline = Date.now() + boundMs;
      while (open.size && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      for (const entry of open) failures.push(`${entry.what} never settled (made ${Date.now() - entry.started} ms ago)`);
    },
  };
}

const isStatusText = (value) => {
  if (typeof value !== 'string') return `resolved ${typeof value}, not a text`;
  try {
    const document = JSON.parse(value);
    return document === null || typeof document === 'object' ? null : 'not an object or null';
  } catch (error) {
    return `not JSON: ${error.message}`;
  }
};
const isText = (value) => (typeof value === 'string' ? null : `resolved ${typeof value}`);
const isBoolean = (value) => (typeof value === 'boolean' ? null : `resolved ${typeof value}`);

// Runs the churn for `seconds`; returns { failures, stats }.
async function churn({ senscope, instances: count, seconds, inFlight, boundMs, seed, label }) {
  const random = generator(seed);
  const requests = tracker(boundMs);
  const collect = typeof globalThis.gc === 'function' ? globalThis.gc : () => {};
  let made = 0;
  let dropped = 0;
  // Requests still outstanding per instance, to keep each one's queue short.
  const outstanding = new Map();
  // Inits still in flight per instance: the final init waits for them, since
  // a failing one that finishes later would clear the flag again.
  const initsInFlight = new Map();

  const issue = (instance, what, start, check, mustSettle) => {
    const promise = start();
    outstanding.set(instance, (outstanding.get(instance) || 0) + 1);
    promise.finally(() => outstanding.set(instance, outstanding.get(instance) - 1)).catch(() => {});
    made += 1;
    if (mustSettle) requests.track(`${label} ${what}`, promise, check);
    else promise.then((value) => {
      const complaint = check(value);
      if (complaint) requests.failures.push(`${label} ${what}: ${complaint}`);
    }, (error) => requests.failures.push(`${label} ${what} rejected: ${error && error.message}`));
    return promise;
  };
  const init = (instance) => {
    const promise = issue(instance, 'init', () => instance.init(random.below(2) ? 0x80040 : 1),
      isBoolean, true);
    if (!initsInFlight.has(instance)) initsInFlight.set(instance, new Set());
    const inFlightHere = initsInFlight.get(instance);
    inFlightHere.add(promise);
    promise.finally(() => inFlightHere.delete(promise)).catch(() => {});
    return promise;
  };
  const status = (instance, mustSettle) => issue(instance, 'status', () => instance.status(),
    isStatusText, mustSettle);
  const details = (instance, mustSettle) => issue(instance, 'details', () => instance.details(),
    isText, mustSettle);

  // Requests of held instances: they may wait on a deInit until the final init.
  const held = [];
  const live = Array.from({ length: count }, () => new senscope());
  const heldRequest = (instance, promise) => held.push(promise.then(() => {}, () => {}));

  // An instance dropped with requests in flight, after its own init succeeded.
  const dropWithRequests = async () => {
    const instance = new senscope();
    if (!(await init(instance))) return;
    for (let i = random.below(inFlight) + 1; i > 0; i -= 1) {
      if (random.chance(0.5)) status(instance, true); else details(instance, true);
    }
    dropped += 1;
  };

  const stopAt = Date.now() + seconds * 1000;
  let lastCollect = Date.now();
  while (Date.now() < stopAt) {
    const instance = random.pick(live);
    if ((outstanding.get(instance) || 0) < inFlight) {
      const action = random.below(100);
      if (action < 35) heldRequest(instance, status(instance, false));
      else if (action < 55) heldRequest(instance, details(instance, false));
      else if (action < 75) init(instance);
      else if (action < 87) instance.deInit();
      else if (action < 92) instance.setStatusFilter(`f${random.below(4)}`);
      else if (action < 95) instance.setMaxSensorTimeout(random.below(5000));
      else await dropWithRequests();
    }
    if (Date.now() - lastCollect > 50) {
      collect();
      lastCollect = Date.now();
    }
    await new Promise((resolve) => setImmediate(resolve));
    if (random.chance(0.2)) await new Promise((resolve) => setTimeout(resolve, random.below(5)));
  }

  // Every held instance initialises once more, then all its requests settle.
  for (const instance of live) {
    await Promise.allSettled([...(initsInFlight.get(instance) || [])]);
    let attempts = 0;
    while (!(await init(instance)) && attempts < 50) attempts += 1;
    if (!instance.isInited()) requests.failures.push(`${label}: no init succeeded in 50 attempts`);
    requests.track(`${label} final status`, instance.status(), isStatusText);
  }
  const allHeld = Promise.all(held);
  requests.track(`${label} requests of held instances`, allHeld, () => null);
  collect();
  await requests.drain();
  return { failures: requests.failures, stats: { made, dropped, ...requests.stats() } };
}

module.exports = { churn };
