'use strict';
// init(flags): argument conversion, loading and binding the stand-in
// library, the close-then-open sequence, and deInit against a real library.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');
const { inspectAddon } = require('./support/paths');

test('init without a number throws a TypeError synchronously and keeps the flags', () => {
  const { senscope, inspect } = require(inspectAddon);
  const instance = new senscope();
  for (const args of [[], [undefined], ['5'], [true], [5n], [null], [{}], [new Number(5)]]) {
    let returned;
    assert.throws(() => { returned = instance.init(...args); },
      { name: 'TypeError', message: 'A number was expected' });
    assert.equal(returned, undefined);
  }
  assert.equal(inspect(instance).openFlags, 0x80040);
});

test('init with no library present resolves false, and status stays pending', async () => {
  const outcome = await inChild(async ({ senscope, settledWithin }) => {
    const instance = new senscope();
    const inited = await instance.init(0);
    const status = await settledWithin(instance.status(), 300);
    return { inited, isInited: instance.isInited(), status };
  }, { variant: 'none' });
  assert.deepEqual(outcome, { inited: false, isInited: false, status: 'pending' });
});

test('init closes then opens with the flags, and deInit closes once', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({ open: 0 });
    const instance = new senscope();
    const steps = {};
    steps.inited = await instance.init(5);
    steps.isInited = instance.isInited();
    steps.afterInit = stub.calls();
    steps.deInit = instance.deInit();
    steps.isInitedAfterDeInit = instance.isInited();
    steps.afterDeInit = stub.calls();
    steps.secondDeInit = instance.deInit();
    steps.afterSecondDeInit = stub.calls();
    stub.reset();
    steps.reinit = await instance.init(7);
    steps.afterReinit = stub.calls();
    return steps;
  });
  assert.deepEqual(outcome, {
    inited: true,
    isInited: true,
    afterInit: [['CloseMonitor'], ['OpenMonitor', 5]],
    deInit: true,
    isInitedAfterDeInit: false,
    afterDeInit: [['CloseMonitor'], ['OpenMonitor', 5], ['CloseMonitor']],
    secondDeInit: true,
    afterSecondDeInit: [['CloseMonitor'], ['OpenMonitor', 5], ['CloseMonitor']],
    reinit: true,
    afterReinit: [['CloseMonitor'], ['OpenMonitor', 7]],
  });
});

test('deInit followed by init gives close, close, open', async () => {
  const calls = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    await instance.init(1);
    stub.reset();
    instance.deInit();
    await instance.init(2);
    return stub.calls();
  });
  assert.deepEqual(calls, [['CloseMonitor'], ['CloseMonitor'], ['OpenMonitor', 2]]);
});

test('flags go through the host uint32 conversion', async () => {
  const opened = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    for (const flags of [-1, 2.9, 2 ** 32 + 3, NaN, 0x80040]) await instance.init(flags);
    return stub.calls().filter((call) => call[0] === 'OpenMonitor').map((call) => call[1]);
  });
  assert.deepEqual(opened, [4294967295, 2, 3, 0, 0x80040]);
});

test('an open that fails resolves false and clears an earlier success', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({ open: 0 });
    const instance = new senscope();
    const first = await instance.init(1);
    stub.configure({ open: 1 });
    const second = await instance.init(1);
    const isInited = instance.isInited();
    stub.configure({ open: 0 });
    const third = await instance.init(1);
    return { first, second, isInited, third };
  });
  assert.deepEqual(outcome, { first: true, second: false, isInited: false, third: true });
});

test('a library lacking an entry point', async (t) => {
  const cases = [
    { name: 'lacking a required one resolves false without close or open', variant: 'no871',
      expected: { inited: false, calls: [] } },
    { name: 'lacking only the details entry still resolves true', variant: 'no945',
      expected: { inited: true, calls: [['CloseMonitor'], ['OpenMonitor', 3]] } },
  ];
  for (const { name, variant, expected } of cases) {
    await t.test(name, async () => {
      const outcome = await inChild(async ({ senscope, stub }) => {
        stub.configure({});
        const instance = new senscope();
        return { inited: await instance.init(3), calls: stub.calls() };
      }, { variant });
      assert.deepEqual(outcome, expected);
    });
  }
});

test('instances keep their own state over the shared library', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const first = new senscope();
    const second = new senscope();
    await first.init(1);
    const secondBefore = second.isInited();
    await second.init(2);
    stub.reset();
    first.deInit();
    return {
      secondBefore,
      firstAfter: first.isInited(),
      secondAfter: second.isInited(),
      calls: stub.calls(),
    };
  });
  assert.deepEqual(outcome, {
    secondBefore: false, firstAfter: false, secondAfter: true, calls: [['CloseMonitor']],
  });
});

test('collecting an initialised instance does not close the library', async () => {
  const outcome = await inChild(async ({ senscope, stub, countCollected }) => {
    stub.configure({});
    const collected = await countCollected((i, pending) => {
      const instance = new senscope();
      pending.push(instance.init(1));
      return instance;
    }, 20);
    const closes = stub.calls().filter((call) => call[0] === 'CloseMonitor').length;
    return { collected, closes };
  }, { execArgv: ['--expose-gc'] });
  // One close per init, none from collection; all but perhaps the last one or
  // two instances (still referenced from the stack) are collected.
  assert.equal(outcome.closes, 20);
  assert.ok(outcome.collected >= 18, `${outcome.collected} of 20 instances collected`);
});
