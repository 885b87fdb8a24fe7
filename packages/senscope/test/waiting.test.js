'use strict';
// Requests made while their instance is not initialised: they wait without a
// pool thread, start once an init succeeds, keep their instance alive, and do
// not hold up environment teardown.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');
const { skipIn, reasons } = require('./support/hosts');

// Cases that shrink the pool: Deno ignores UV_THREADPOOL_SIZE, and Bun
// honours it from 2 threads up.
const onePool = skipIn({ bun: reasons.noPoolOfOne, deno: reasons.poolSizeIgnored });
const twoPool = skipIn({ deno: reasons.poolSizeIgnored });

const DEVICE = { name: 'Board', readings: [{ kind: 1, index: 0, value: 1.5, label: 'T' }] };
const DOCUMENT = '{"Board":{"T":1.5}}';

test('requests made before init resolve once an init succeeds', async () => {
  const outcome = await inChild(async ({ inspect, stub, settledWithin }, { device }) => {
    stub.configure({ devices: [device], details: { text: 'ready' } });
    const { senscope } = inspect;
    const instance = new senscope();
    const status = instance.status();
    const details = instance.details();
    const waitingBefore = inspect.inspect(instance).waiting;
    const early = await settledWithin(Promise.all([status, details]), 200);
    const initPromise = instance.init(1);
    const settled = await Promise.all([status, details]);
    return { waitingBefore, early, settled, inited: await initPromise };
  }, { args: { device: DEVICE } });
  assert.deepEqual(outcome, {
    waitingBefore: 2, early: 'pending', settled: [DOCUMENT, 'ready'], inited: true,
  });
});

test('a failed init leaves requests waiting for a later successful one', async () => {
  const outcome = await inChild(async ({ senscope, stub, settledWithin }) => {
    stub.configure({ open: 1, details: { text: 'late' } });
    const instance = new senscope();
    const details = instance.details();
    const failed = await instance.init(1);
    const afterFailure = await settledWithin(details, 200);
    stub.configure({ open: 0, details: { text: 'late' } });
    const succeeded = await instance.init(1);
    return { failed, afterFailure, succeeded, text: await details };
  });
  assert.deepEqual(outcome, { failed: false, afterFailure: 'pending', succeeded: true, text: 'late' });
});

test('requests made after deInit wait for the next successful init', async () => {
  const outcome = await inChild(async ({ senscope, stub, settledWithin }, { device }) => {
    stub.configure({ devices: [device], details: { text: 'again' } });
    const instance = new senscope();
    await instance.init(1);
    const first = await instance.status();
    instance.deInit();
    const status = instance.status();
    const details = instance.details();
    const whileClosed = await settledWithin(Promise.all([status, details]), 200);
    await instance.init(1);
    return { first, whileClosed, later: await Promise.all([status, details]) };
  }, { args: { device: DEVICE } });
  assert.deepEqual(outcome, { first: DOCUMENT, whileClosed: 'pending', later: [DOCUMENT, 'again'] });
});

test('a request queued just before a deInit goes back to wait', onePool, async () => {
  // One pool thread, held by another instance's slow open: the status request
  // of an initialised instance queues behind it, and deInit comes meanwhile.
  // The other instance holds the library open from then on, so nothing
  // closes it; the request finds its own instance no longer initialised,
  // makes no library call and waits again, as the same async resource.
  const outcome = await inChild(async ({ inspect, stub, settledWithin, until }, { device }) => {
    const { senscope } = inspect;
    stub.configure({ devices: [device] });
    const instance = new senscope();
    await instance.init(1);
    stub.configure({ devices: [device], delayMicros: { OpenMonitor: 300000 } });
    const seen = [];
    const hook = require('async_hooks').createHook({
      init(id, type) { if (type.endsWith('Worker')) seen.push(type); },
    }).enable();
    stub.reset();
    const other = new senscope().init(2);
    const status = instance.status();
    await until(() => stub.calls().some((call) => call[0] === 'OpenMonitor'));
    instance.deInit();
    await other;
    const whileClosed = await settledWithin(status, 200);
    const callsWhileClosed = stub.journal().calls.map((call) => call[0]);
    const waiting = inspect.inspect(instance).waiting;
    stub.configure({ devices: [device] });
    await instance.init(1);
    const later = await status;
    hook.disable();
    return { whileClosed, callsWhileClosed, waiting, later, seen };
  }, { args: { device: DEVICE }, env: { UV_THREADPOOL_SIZE: '1' } });
  assert.deepEqual(outcome, {
    whileClosed: 'pending',
    callsWhileClosed: ['CloseMonitor', 'OpenMonitor'],
    waiting: 1,
    later: DOCUMENT,
    seen: ['InitWorker', 'UpdateStatusWorker', 'InitWorker'],
  });
});

// With one pool thread the requests run one after another in the order they
// were queued, so the library sees that order.
test('waiting requests are resumed in the order they came', onePool, async () => {
  const outcome = await inChild(async ({ senscope, stub }, { device }) => {
    stub.configure({ devices: [device], details: { text: 'd' } });
    const instance = new senscope();
    const order = ['status', 'details', 'details', 'status', 'details', 'status', 'status', 'details'];
    const settled = [];
    const requests = order.map((kind, i) => instance[kind]().then(() => settled.push(i)));
    stub.reset();
    await instance.init(1);
    await Promise.all(requests);
    // Each status pass starts with GetDeviceCount, each details fetch with
    // GetDetailsText asking for the size.
    const started = stub.calls()
      .filter((call) => call[0] === 'GetDeviceCount' || (call[0] === 'GetDetailsText' && call[1] === 0))
      .map((call) => (call[0] === 'GetDeviceCount' ? 'status' : 'details'));
    return { started, settled, order };
  }, { args: { device: DEVICE }, env: { UV_THREADPOOL_SIZE: '1' } });
  assert.deepEqual(outcome.started, outcome.order);
  assert.deepEqual(outcome.settled, [0, 1, 2, 3, 4, 5, 6, 7]);
});

test('waiting requests hold no pool thread', twoPool, async () => {
  const outcome = await inChild(async ({ senscope, stub }, { device }) => {
    const fs = require('fs');
    stub.configure({ devices: [device], details: { text: 'd' } });
    const instance = new senscope();
    const requests = [];
    for (let i = 0; i < 8; i += 1) requests.push(instance.details(), instance.status());
    // File system work shares the pool: it must not be stuck behind them.
    const file = await fs.promises.readFile(__filename, 'utf8');
    const inited = await instance.init(1);
    const results = await Promise.all(requests);
    return { readFile: file.length > 0, inited, distinct: [...new Set(results)].sort() };
  }, { args: { device: DEVICE }, env: { UV_THREADPOOL_SIZE: '2' } });
  assert.deepEqual(outcome, { readFile: true, inited: true, distinct: [DOCUMENT, 'd'].sort() });
});

test('dropped instances survive their running and waiting requests, then are collected', async () => {
  const outcome = await inChild(async ({ senscope, stub, countCollected }, { device }) => {
    // Each pass takes a while: 4096 readings at 20 microseconds.
    stub.configure({ devices: [device], details: { text: 'x' }, delayMicros: { GetReading: 20 } });
    const values = [];
    // Even ones are busy: their requests run after the last reference to
    // them is gone. Odd ones have requests that wait for an init that can
    // never come.
    const collected = await countCollected((i, pending) => {
      const instance = new senscope();
      if (i % 2 === 1) {
        instance.status();
        instance.details();
        return instance;
      }
      pending.push(instance.init(1).then(() => Promise.all(
        [instance.status(), instance.details(), instance.status()],
      )).then((texts) => values.push(...texts)));
      return instance;
    }, 6);
    return { collected, texts: [...new Set(values)].sort(), count: values.length };
  }, { args: { device: DEVICE }, execArgv: ['--expose-gc'] });
  assert.deepEqual(outcome.texts, [DOCUMENT, 'x'].sort());
  assert.equal(outcome.count, 9);
  assert.ok(outcome.collected >= 5, `${outcome.collected} of 6 instances collected`);
});

test('a Worker with waiting requests terminates promptly', async () => {
  const outcome = await inChild(async ({ stub }, { device }) => {
    const { Worker } = require('worker_threads');
    const path = require('path');
    stub.configure({ devices: [device] });
    const packageDir = path.dirname(require.resolve(process.env.SENSCOPE_PACKAGE));
    const worker = new Worker(`
      const { parentPort, workerData } = require('worker_threads');
      const { senscope } = require(workerData);
      const waiting = new senscope();
      for (let i = 0; i < 20; i += 1) { waiting.status(); waiting.details(); }
      const running = new senscope();
      running.init(1).then(() => {
        running.status();
        parentPort.postMessage('ready');
      });
      setInterval(() => {}, 1000);
    `, { eval: true, workerData: packageDir });
    await new Promise((resolve) => worker.once('message', resolve));
    const started = Date.now();
    const code = await worker.terminate();
    return { code, seconds: (Date.now() - started) / 1000 };
  }, { args: { device: DEVICE }, env: { SENSCOPE_PACKAGE: require.resolve('..') } });
  assert.equal(outcome.code, 1);
  assert.ok(outcome.seconds < 2, `terminate took ${outcome.seconds} s`);
});

test('async hooks see one resource per request, by worker name',
  skipIn({ bun: reasons.noAsyncHookNames, deno: reasons.noAsyncHookNames }), async () => {
  const types = await inChild(async ({ senscope, stub }) => {
    const asyncHooks = require('async_hooks');
    stub.configure({ details: { text: 'd' } });
    const seen = [];
    const hook = asyncHooks.createHook({
      init(id, type) { if (type.endsWith('Worker')) seen.push(type); },
    }).enable();
    const instance = new senscope();
    const waiting = [instance.status(), instance.details()];
    await instance.init(1);
    await Promise.all(waiting);
    hook.disable();
    return seen;
  });
  assert.deepEqual(types, ['UpdateStatusWorker', 'DetailsWorker', 'InitWorker']);
});

test('work that throws rejects with its message; an empty message counts as success', async () => {
  const outcome = await inChild(async ({ inspect, stub }) => {
    stub.configure({});
    const { senscope, throwingRequest } = inspect;
    const instance = new senscope();
    await instance.init(1);
    const empty = await throwingRequest(instance, '');
    const error = await throwingRequest(instance, 'out of memory').catch((e) => e);
    return {
      empty,
      isError: error instanceof Error,
      message: error.message,
      code: error.code === undefined ? null : error.code,
    };
  });
  assert.deepEqual(outcome, { empty: 'partial', isError: true, message: 'out of memory', code: null });
});

// Standard C++ exceptions where the host calls in reach JavaScript as errors:
// thrown from a method, and as an uncaught exception from a completion.
test('a standard C++ exception in a method reaches JavaScript as an error', async () => {
  const method = await inChild(async ({ inspect }) => {
    try {
      inspect.throwInMethod();
      return 'returned';
    } catch (error) {
      return { isError: error instanceof Error, message: error.message };
    }
  });
  assert.deepEqual(method, { isError: true, message: 'std::bad_alloc' });
});

test('a standard C++ exception in a completion reaches JavaScript as an uncaught error',
  skipIn({ deno: reasons.completionExceptionDropped }), async () => {
  const completion = await inChild(async ({ inspect }) => new Promise((resolve) => {
    process.once('uncaughtException', (error) => resolve({ isError: error instanceof Error, message: error.message }));
    inspect.throwInCompletion();
  }));
  assert.deepEqual(completion, { isError: true, message: 'thrown in a completion' });
});
