'use strict';
// Loading the addon, the class's shape, construction and dispatch.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { packageDir } = require('./support/paths');
const { skipIn, reasons } = require('./support/hosts');

const addon = require(packageDir);
const { senscope } = addon;

const METHODS = ['init', 'isInited', 'status', 'spec', 'details', 'deInit',
  'setStatusFilter', 'setMaxSensorTimeout', 'setLogHandler'];

test('exports hold exactly the class "senscope"', () => {
  assert.deepEqual(Reflect.ownKeys(addon), ['senscope']);
  assert.equal(typeof senscope, 'function');
  assert.equal(senscope.name, 'senscope');
});

test('the prototype has the nine methods in order, read-only and not enumerable',
  skipIn({ deno: reasons.writableClassMethods }), () => {
  const names = Object.getOwnPropertyNames(senscope.prototype).filter((n) => n !== 'constructor');
  assert.deepEqual(names, METHODS);
  for (const name of METHODS) {
    const descriptor = Object.getOwnPropertyDescriptor(senscope.prototype, name);
    assert.equal(typeof descriptor.value, 'function', name);
    assert.equal(descriptor.writable, false, name);
    assert.equal(descriptor.enumerable, false, name);
    assert.equal(descriptor.configurable, false, name);
    assert.throws(() => { 'use strict'; senscope.prototype[name] = () => {}; }, TypeError);
  }
  // No static members: only what every host function carries.
  const standard = new Set(['length', 'name', 'prototype', 'arguments', 'caller']);
  assert.deepEqual(Reflect.ownKeys(senscope).filter((key) => !standard.has(key)), []);
  const instance = new senscope();
  assert.deepEqual(Reflect.ownKeys(instance), []);
});

test('the class cannot be called without new', () => {
  assert.throws(() => senscope(), {
    name: 'TypeError',
    message: "Class constructors cannot be invoked without 'new'",
  });
});

test('subclasses and Reflect.construct make working instances', () => {
  class Sub extends senscope {
    extra() { return this.isInited(); }
  }
  const sub = new Sub();
  assert.ok(sub instanceof Sub && sub instanceof senscope);
  assert.equal(sub.extra(), false);
  assert.equal(sub.deInit(), true);
  function Other() {}
  const other = Reflect.construct(senscope, [], Other);
  assert.equal(Object.getPrototypeOf(other), Other.prototype);
  assert.equal(senscope.prototype.isInited.call(other), false);
});

test('constructor arguments are ignored and instances are independent', () => {
  const plain = new senscope();
  const withArgs = new senscope(1, 2, 3);
  assert.ok(withArgs instanceof senscope);
  assert.notEqual(plain, withArgs);
  for (const instance of [plain, withArgs]) {
    assert.equal(instance.isInited(), false);
    assert.equal(instance.spec(), true);
    assert.equal(instance.deInit(), true);
  }
});

test('methods called on something that is not an instance throw', () => {
  const receivers = [{}, Object.create(senscope.prototype), senscope.prototype, null, undefined,
    42, 'text', Symbol('s'), () => {}];
  for (const name of METHODS) {
    for (const receiver of receivers) {
      assert.throws(() => senscope.prototype[name].call(receiver, 1), Error, `${name}`);
    }
  }
});

// Runs `source` in a Worker that loads the package (its path is workerData),
// and gives back the one message it posts and its exit code.
async function inWorker(source) {
  const worker = new Worker(source, { eval: true, workerData: packageDir });
  // Listen for the exit at once: it can come before the message is handled.
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  return { message, code: await exited };
}

test('a worker thread gets its own class, which works there', async () => {
  const { message, code } = await inWorker(`
    const { parentPort, workerData } = require('worker_threads');
    const { senscope } = require(workerData);
    const instance = new senscope();
    parentPort.postMessage({
      keys: Object.keys(require(workerData)),
      spec: instance.spec(),
      inited: instance.isInited(),
      deInit: instance.deInit(),
    });
  `);
  assert.deepEqual(message, { keys: ['senscope'], spec: true, inited: false, deInit: true });
  assert.equal(code, 0);
});

test('classes of two environments are distinct', async () => {
  // A mark on this environment's class must not show on the worker's, and
  // the worker's class must make working instances of its own.
  Object.defineProperty(senscope, 'mainMark', { value: true, configurable: true });
  try {
    const { message, code } = await inWorker(`
      const { parentPort, workerData } = require('worker_threads');
      const { senscope } = require(workerData);
      const instance = new senscope();
      parentPort.postMessage({
        marked: Object.prototype.hasOwnProperty.call(senscope, 'mainMark'),
        own: instance instanceof senscope && Object.getPrototypeOf(instance) === senscope.prototype,
        inited: instance.isInited(),
      });
    `);
    assert.deepEqual(message, { marked: false, own: true, inited: false });
    assert.equal(code, 0);
  } finally {
    delete senscope.mainMark;
  }
  // Loading the module again in this environment gives back the same exports.
  assert.equal(require(packageDir).senscope, senscope);
});
