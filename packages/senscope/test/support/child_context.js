'use strict';
// What a child case receives: the package's class, the test build's hooks,
// the stand-in's controls, and small helpers.
const assert = require('assert/strict');
const { packageDir, inspectAddon } = require('./paths');
const { loadScripted } = require('./scripted');

function create() {
  let stub;
  let inspectModule;
  return {
    assert,
    senscope: require(packageDir).senscope,
    get stub() {
      if (!stub) stub = loadScripted();
      return stub;
    },
    // The test build of the addon: its own class, plus inspect(instance)
    // and throwingRequest(instance, message).
    get inspect() {
      if (!inspectModule) inspectModule = require(inspectAddon);
      return inspectModule;
    },
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    // Polls until check() is true; throws after ms.
    until: async (check, ms = 10000) => {
      const deadline = Date.now() + ms;
      while (!check()) {
        if (Date.now() > deadline) throw new Error(`condition not met within ${ms} ms: ${check}`);
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
    },
    // Makes `count` objects with make(i, pending), keeps none of them, waits
    // for the promises that make pushed to `pending`, and returns how many
    // objects the collector has reclaimed after a few collections (needs
    // --expose-gc).
    countCollected: async (make, count = 20) => {
      let collected = 0;
      const registry = new FinalizationRegistry(() => { collected += 1; });
      await (async () => {
        const pending = [];
        for (let i = 0; i < count; i += 1) {
          const object = make(i, pending);
          registry.register(object, i);
        }
        await Promise.all(pending);
      })();
      for (let round = 0; round < 20 && collected < count; round += 1) {
        global.gc();
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      return collected;
    },
    // Resolves with 'pending' when the promise has not settled within ms.
    settledWithin: (promise, ms) => Promise.race([
      promise.then((value) => ({ value }), (error) => ({ error: String(error) })),
      new Promise((resolve) => setTimeout(() => resolve('pending'), ms)),
    ]),
  };
}

module.exports = { create };
