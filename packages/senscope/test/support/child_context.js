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
    // Resolves with 'pending' when the promise has not settled within ms.
    settledWithin: (promise, ms) => Promise.race([
      promise.then((value) => ({ value }), (error) => ({ error: String(error) })),
      new Promise((resolve) => setTimeout(() => resolve('pending'), ms)),
    ]),
  };
}

module.exports = { create };
