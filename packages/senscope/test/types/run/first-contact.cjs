// @ts-check
// The same first contact from CommonJS: the exports object's one class, the
// stand-in, and the readings with their null for NaN.
'use strict';
const { senscope } = require('senscope');
const testing = require('senscope/testing');
const shipped = require('senscope/library');

console.log(`shipped library: ${shipped.libraryDir === null ? 'none' : 'found'}`);
if (shipped.libraryDir === null) console.error(shipped.missingReason);

const monitor = new senscope();
monitor.init(0x80040, { library: testing.libraryPath }).then(async (inited) => {
  if (!inited) throw new Error(`the stand-in did not open: set ${testing.scenarioVariable}`);
  /** @type {import('senscope').StatusDocument} */
  const doc = JSON.parse(await monitor.status());
  /** @type {import('senscope').Reading | undefined} */
  const vcore = doc?.['Board A']?.['Vcore'];
  console.log(`Vcore: ${vcore === null ? 'no value' : vcore}`);
  console.log(`inited: ${monitor.isInited()}, spec: ${monitor.spec()}, deInit: ${monitor.deInit()}`);
});
