'use strict';
// The library stays open while any instance holds a share of it: a deInit
// gives its share up however the host answers, collecting an instance gives
// it up without closing, and the last share given up closes the library.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');

test('a collected instance gives up its share without closing, so the last deInit closes', async () => {
  const outcome = await inChild(async ({ senscope, stub, until }) => {
    stub.configure({});
    const kept = new senscope();
    await kept.init(1);
    let collected = false;
    const registry = new FinalizationRegistry(() => { collected = true; });
    await (async () => {
      const dropped = new senscope();
      registry.register(dropped, 'dropped');
      await dropped.init(1);
    })();
    for (let round = 0; round < 50 && !collected; round += 1) {
      global.gc();
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    stub.reset();
    const openAfterCollection = stub.journal().open;
    kept.deInit();
    await until(() => stub.calls().some((call) => call[0] === 'CloseMonitor'));
    return { collected, openAfterCollection, calls: stub.calls(), open: stub.journal().open };
  }, { execArgv: ['--expose-gc'] });
  assert.deepEqual(outcome, {
    collected: true,
    openAfterCollection: true,
    calls: [['CloseMonitor']],
    open: false,
  });
});

// The host refuses pool work when an environment is ending; the release
// stays queued and runs with the next work that uses the library.
test('a deInit whose pool work the host refuses still gives up its share', async () => {
  const outcome = await inChild(async ({ inspect, stub, until }) => {
    stub.configure({});
    const refused = new inspect.senscope();
    const other = new inspect.senscope();
    await refused.init(1);
    await other.init(1);
    stub.reset();
    inspect.refuseQueueing(1);
    const returned = refused.deInit();
    const isInited = refused.isInited();
    other.deInit();
    await until(() => stub.calls().some((call) => call[0] === 'CloseMonitor'));
    return { returned, isInited, calls: stub.calls(), open: stub.journal().open };
  });
  assert.deepEqual(outcome, { returned: true, isInited: false, calls: [['CloseMonitor']], open: false });
});
