'use strict';
// Closing and opening the library never overlap another call into it, while
// status passes and details fetches of several instances keep running.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');

test('close and open never run while another thread is inside the library', async () => {
  const outcome = await inChild(async ({ senscope, stub, sleep }) => {
    stub.configure({
      devices: [{ name: 'Board', readings: [{ kind: 1, index: 0, label: 't', value: 1 }] }],
      details: { text: 'details' },
      delayMicros: { GetReading: 2, GetDetailsText: 2000, OpenMonitor: 2000, CloseMonitor: 2000 },
    });
    const instances = [new senscope(), new senscope(), new senscope()];
    await Promise.all(instances.map((instance) => instance.init(1)));
    const requests = [];
    let deInits = 0;
    for (let round = 0; round < 6; round += 1) {
      for (const instance of instances) requests.push(instance.status(), instance.details());
      await sleep(15);
      const victim = instances[round % instances.length];
      victim.deInit();
      deInits += 1;
      requests.push(victim.init(1));
      requests.push(instances[(round + 1) % instances.length].init(1));
    }
    await Promise.all(instances.map((instance) => instance.init(1)));
    const results = await Promise.all(requests);
    const { overlaps, maxInside, calls } = stub.journal();
    return {
      overlaps,
      maxInside,
      deInits,
      closes: calls.filter((c) => c[0] === 'CloseMonitor').length,
      texts: [...new Set(results.filter((v) => typeof v === 'string'))].sort(),
    };
  }, { env: { UV_THREADPOOL_SIZE: '6' } });
  assert.equal(outcome.overlaps, 0);
  // Passes and details fetches did run side by side.
  assert.ok(outcome.maxInside > 1, `at most ${outcome.maxInside} call inside at once`);
  assert.ok(outcome.closes >= outcome.deInits);
  assert.deepEqual(outcome.texts, ['details', '{"Board":{"t":1.0}}']);
});

// Eight passes always in flight on a pool of four keep some section open at
// every moment: a close or open gets its turn only because sections give way
// to queued jobs at their next device. Were they not to, the inits below
// would never run and the case would fail on its time limit.
test('under a steady load of passes, opens and closes run in call order, each within a device', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    const slow = { kind: 1, index: 0, label: 't', value: 1, delayMicros: 3000 };
    stub.configure({ devices: ['A', 'B', 'C', 'D'].map((name) => ({ name, readings: [slow] })) });
    const loaders = [new senscope(), new senscope(), new senscope(), new senscope()];
    await Promise.all(loaders.map((loader) => loader.init(1)));
    let polling = true;
    const loops = loaders.flatMap((loader) => [0, 1].map(async () => {
      while (polling) await loader.status();
    }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    stub.reset();
    const target = new senscope();
    const answers = [];
    for (let flags = 11; flags <= 18; flags += 1) {
      answers.push(await target.init(flags));
      target.deInit();
    }
    const { calls, overlaps } = stub.journal();
    polling = false;
    await Promise.all(loops);
    return {
      answers,
      exclusive: calls.filter((call) => call[0] === 'OpenMonitor' || call[0] === 'CloseMonitor').map((call) => call.join(' ')),
      passes: calls.filter((call) => call[0] === 'GetDeviceCount').length,
      overlaps,
    };
  }, { env: { UV_THREADPOOL_SIZE: '4' }, timeout: 60000 });
  assert.deepEqual(outcome.answers, Array(8).fill(true));
  // The loaders hold the library, so no deInit closes it.
  assert.deepEqual(outcome.exclusive, [11, 12, 13, 14, 15, 16, 17, 18].flatMap((flags) => ['CloseMonitor', `OpenMonitor ${flags}`]));
  assert.equal(outcome.overlaps, 0);
  assert.ok(outcome.passes > 8, `only ${outcome.passes} passes ran beside the inits`);
});
