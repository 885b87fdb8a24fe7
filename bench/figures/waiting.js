'use strict';
// Figure 8: waiting requests. The cost of a status() call on an instance that
// is not initialised (the request is held, without a pool thread), per call,
// when 10,000 and when 100,000 are made on one instance; their ratio shows
// whether holding one more costs more the more are held. Then what an
// instance dropped with a waiting request keeps after a GC: the promise's
// deferred, which Node-API cannot free without settling it.
const paths = require('../lib/paths');
const { now, measured, note, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');
const { senscope } = require(paths.senscope);

if (typeof global.gc !== 'function') throw new Error('run with --expose-gc');

// Microseconds per call for `count` waiting requests on a new instance. The
// instance is dropped afterwards, with its requests, before the next sample.
async function perCall(count) {
  let instance = new senscope();
  const started = now();
  for (let i = 0; i < count; i++) instance.status();
  const micros = (now() - started) / 1e3 / count;
  instance = null;
  global.gc();
  await new Promise(setImmediate);
  return micros;
}

async function heapAfterGc() {
  for (let i = 0; i < 3; i++) {
    global.gc();
    await new Promise(setImmediate);
  }
  const { heapUsed, rss } = process.memoryUsage();
  return { heapUsed, rss };
}

runFigure(async ({ quick }) => {
  const small = quick ? 2000 : 10000;
  const large = small * 10;
  const samples = await interleaved(quick ? 3 : 7, {
    small: () => perCall(small),
    large: () => perCall(large),
  });

  const dropped = quick ? 20000 : 100000;
  const before = await heapAfterGc();
  for (let i = 0; i < dropped; i++) new senscope().status();
  const after = await heapAfterGc();

  return [
    measured(8, `per status() call, ${small.toLocaleString('en')} waiting`, samples.small, 'µs'),
    measured(8, `per status() call, ${large.toLocaleString('en')} waiting`, samples.large, 'µs'),
    measured(8, '  ratio, 10× as many waiting', ratios(samples.large, samples.small), '×', { atMost: 1.5 }),
    measured(8, `heap kept per instance dropped with a waiting request (${dropped.toLocaleString('en')})`,
      [(after.heapUsed - before.heapUsed) / dropped], 'B'),
    note(8, '  RSS before → after', `${(before.rss / 2 ** 20).toFixed(1)} → ${(after.rss / 2 ** 20).toFixed(1)} MiB`),
  ];
});
