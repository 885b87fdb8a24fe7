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
