'use strict';
// The synchronous methods: setters' checks and conversions, the values they
// store (seen through the test build's inspection hook), and deInit on an
// instance that was never initialised.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inspectAddon } = require('./support/paths');
const { inChild } = require('./support/child');

const { senscope, inspect } = require(inspectAddon);

test('a new instance holds the default settings', () => {
  const state = inspect(new senscope());
  assert.deepEqual(state, {
    openFlags: 0x80040,
    statusFilters: [],
    maxSensorTimeout: 2000,
    hasLogHandler: false,
    excludedDevices: [],
    devicesScreened: false,
    inited: false,
    waiting: 0,
  });
});

test('setStatusFilter keeps a sorted set of unique byte strings', () => {
  const instance = new senscope();
  for (const filter of ['cpu', 'cpu', '', 'B', 'a\0b', 'é', 'a']) {
    assert.equal(instance.setStatusFilter(filter), undefined);
  }
  assert.deepEqual(inspect(instance).statusFilters, ['', 'B', 'a', 'a\0b', 'cpu', 'é']);
});

test('setStatusFilter refuses everything but a string primitive', () => {
  const instance = new senscope();
  instance.setStatusFilter('kept');
  for (const args of [[], [5], [new String('x')], [null], [undefined], [Symbol('s')], [['x']], [10n]]) {
    assert.throws(() => instance.setStatusFilter(...args), (error) => {
      assert.equal(error.constructor, Error);
      assert.equal(error.message, 'Expected an String');
      assert.equal(error.code, undefined);
      return true;
    });
  }
  assert.deepEqual(inspect(instance).statusFilters, ['kept']);
});

test('setMaxSensorTimeout stores the ToUint32 of a number', () => {
  const instance = new senscope();
  const cases = [
    [2.9, 2], [-1, 4294967295], [NaN, 0], [Infinity, 0], [-Infinity, 0], [2 ** 32 + 5, 5],
    [-2.9, 4294967294], [0, 0], [-0, 0], [4294967295, 4294967295], [1e300, 0],
  ];
  for (const [value, stored] of cases) {
    assert.equal(instance.setMaxSensorTimeout(value), undefined);
    assert.equal(inspect(instance).maxSensorTimeout, stored, `setMaxSensorTimeout(${value})`);
  }
});

test('setMaxSensorTimeout refuses everything but a number primitive', () => {
  const instance = new senscope();
  instance.setMaxSensorTimeout(77);
  for (const args of [[], ['10'], [10n], [new Number(3)], [null], [true], [{}]]) {
    assert.throws(() => instance.setMaxSensorTimeout(...args), (error) => {
      assert.equal(error.constructor, Error);
      assert.equal(error.message, 'Expected an Number');
      return true;
    });
  }
  assert.equal(inspect(instance).maxSensorTimeout, 77);
});

test('setLogHandler accepts any value and keeps the latest', () => {
  const instance = new senscope();
  const handler = () => {};
  const values = [42, null, 'text', Symbol.for('s'), 10n, { a: 1 }, handler, undefined];
  for (const value of values) {
    assert.equal(instance.setLogHandler(value), undefined);
    const state = inspect(instance);
    assert.equal(state.hasLogHandler, true);
    assert.equal(state.logHandler, value);
  }
  instance.setLogHandler();
  assert.equal(inspect(instance).logHandler, undefined);
});

test('settings of two instances are independent', () => {
  const first = new senscope();
  const second = new senscope();
  first.setStatusFilter('only-first');
  first.setMaxSensorTimeout(1);
  assert.deepEqual(inspect(second).statusFilters, []);
  assert.equal(inspect(second).maxSensorTimeout, 2000);
});

test('deInit on an instance that was never initialised calls nothing', async () => {
  const calls = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    const results = [instance.deInit(), instance.deInit(), instance.isInited(), instance.spec()];
    return { results, calls: stub.calls() };
  });
  assert.deepEqual(calls, { results: [true, true, false, true], calls: [] });
});

test('no JavaScript value passed to any method crashes the process', async () => {
  const outcome = await inChild(async ({ senscope }) => {
    const values = [undefined, null, true, 0, -1, 2 ** 53, NaN, -0, 'x', '', 10n, -10n,
      Symbol('s'), {}, [], () => {}, new Proxy({}, {}), new Uint8Array(4), Promise.resolve(),
      Object.create(null), new Date(), new Error('e')];
    const instance = new senscope();
    let threw = 0;
    let returned = 0;
    for (const name of Object.getOwnPropertyNames(senscope.prototype)) {
      if (name === 'constructor' || name === 'status' || name === 'details') continue;
      for (const value of values) {
        for (const args of [[value], [value, value, value, value, value, value, value, value]]) {
          try {
            const result = instance[name](...args);
            if (result instanceof Promise) await result;
            returned += 1;
          } catch {
            threw += 1;
          }
        }
      }
    }
    return { threw, returned };
  }, { variant: 'none' });
  assert.ok(outcome.threw > 0 && outcome.returned > 0, JSON.stringify(outcome));
});

test('a log handler that refers to its instance does not keep it alive', async () => {
  const outcome = await inChild(async ({ senscope, countCollected }) => {
    const plain = await countCollected(() => new senscope());
    const selfReferencing = await countCollected(() => {
      const instance = new senscope();
      instance.setLogHandler(() => instance.isInited());
      return instance;
    });
    return { plain, selfReferencing };
  }, { execArgv: ['--expose-gc'] });
  assert.ok(outcome.plain >= 18, JSON.stringify(outcome));
  assert.ok(outcome.selfReferencing >= 18, JSON.stringify(outcome));
});

test('setLogHandler stores every value whatever the prototypes and the instance allow', async () => {
  const outcome = await inChild(async ({ inspect }) => {
    const { senscope } = inspect;
    // Accessors that would throw on, or swallow, a store made by assignment.
    Object.defineProperty(Object.prototype, 'handler', {
      configurable: true,
      set() { throw new Error('setter ran'); },
      get() { return 'from an accessor'; },
    });
    Object.defineProperty(senscope.prototype, 'handler', {
      configurable: true,
      get() { return 'from an accessor'; },
    });
    const results = {};
    const instance = new senscope();
    instance.setLogHandler(42);
    results.plain = inspect.inspect(instance).logHandler;
    const frozenFirst = Object.freeze(new senscope());
    frozenFirst.setLogHandler('frozen before');
    results.frozenBefore = inspect.inspect(frozenFirst).logHandler;
    const frozenLater = new senscope();
    frozenLater.setLogHandler('first');
    Object.freeze(frozenLater);
    frozenLater.setLogHandler('second');
    results.frozenAfter = inspect.inspect(frozenLater).logHandler;
    results.enumerable = Object.keys(instance).length + JSON.stringify(instance).length;
    return results;
  });
  assert.deepEqual(outcome, { plain: 42, frozenBefore: 'frozen before', frozenAfter: 'second', enumerable: 2 });
});
