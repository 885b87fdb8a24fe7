'use strict';
// Figure 5: getBuffer. The cost per call against koffi.view wrapped as a
// Buffer and against Buffer.from copying the bytes (16 B); then one call,
// made after a GC, against the length, on the external path and on the
// forced copy path (the build of memlens whose external buffers are all
// refused); and the same lengths in a tight loop, ours and koffi's.
const koffi = require('koffi');
const paths = require('../lib/paths');
const { now, measured, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');
const { getBuffer } = require(paths.memlens);
const { getBuffer: getBufferCopy } = require(paths.memlensCopyOnly);

const KiB = 1024;
const MiB = 1024 * KiB;
const LENGTHS = [16, 4 * KiB, MiB, 64 * MiB];
const sizeName = (length) => (length >= MiB ? `${length / MiB} MiB` : length >= KiB ? `${length / KiB} KiB` : `${length} B`);
// Calls per tight-loop sample; the copy path copies every byte each time.
const LOOP_CALLS = { external: [2000, 2000, 500, 100], copy: [2000, 2000, 100, 5] };

if (typeof global.gc !== 'function') throw new Error('run with --expose-gc');

// The last result of perCall stays reachable, so no call can be left out.
let kept;

// Nanoseconds per call of make(), over `calls` calls after a GC.
function perCall(make, calls) {
  global.gc();
  const start = now();
  for (let i = 0; i < calls; i++) kept = make();
  return (now() - start) / calls;
}

runFigure(async ({ quick }) => {
  const malloc = koffi.load('libc.so.6').func('void *malloc(size_t size)');
  const block = malloc(64 * MiB);
  if (!block) throw new Error('malloc failed');
  new Uint8Array(koffi.view(block, 64 * MiB)).fill(7);
  const address = Number(koffi.address(block));
  const nativeBytes = new Uint8Array(koffi.view(block, 16));

  const calls = quick ? 5000 : 20000;
  const perCallSamples = await interleaved(quick ? 5 : 21, {
    getBuffer: () => perCall(() => getBuffer(address, 16), calls),
    koffi: () => perCall(() => Buffer.from(koffi.view(block, 16)), calls),
    copy: () => perCall(() => Buffer.from(nativeBytes), calls),
  });

  // Any first allocation after a GC is slow; this shows that floor.
  const single = { alloc: () => perCall(() => Buffer.alloc(16), 1) };
  const loops = {};
  for (const [index, length] of LENGTHS.entries()) {
    single[`external ${length}`] = () => perCall(() => getBuffer(address, length), 1);
    single[`copy ${length}`] = () => perCall(() => getBufferCopy(address, length), 1);
    loops[`external ${length}`] = () => perCall(() => getBuffer(address, length), LOOP_CALLS.external[index]);
    loops[`koffi ${length}`] = () => perCall(() => Buffer.from(koffi.view(block, length)), LOOP_CALLS.external[index]);
    loops[`copy ${length}`] = () => perCall(() => getBufferCopy(address, length), LOOP_CALLS.copy[index]);
  }
  for (const length of [16, 64 * MiB]) {
    single[`koffi ${length}`] = () => perCall(() => Buffer.from(koffi.view(block, length)), 1);
  }
  const singleSamples = await interleaved(quick ? 11 : 41, single);
  const loopSamples = await interleaved(quick ? 3 : 7, loops);

  const ns = (values) => values.map((value) => value / 1000);
  const rows = [
    measured(5, 'getBuffer(address, 16)', ns(perCallSamples.getBuffer), 'µs'),
    measured(5, 'Buffer.from(koffi.view(pointer, 16))', ns(perCallSamples.koffi), 'µs'),
    measured(5, 'Buffer.from copying 16 B', ns(perCallSamples.copy), 'µs'),
    measured(5, '  getBuffer / koffi.view + Buffer', ratios(perCallSamples.getBuffer, perCallSamples.koffi), '×', { atMost: 0.8 }),
    measured(5, '  getBuffer / Buffer.from copy', ratios(perCallSamples.getBuffer, perCallSamples.copy), '×'),
  ];
  rows.push(measured(5, 'one call after GC, Buffer.alloc(16), for reference', ns(singleSamples.alloc), 'µs'));
  for (const path of ['external', 'copy']) {
    for (const length of LENGTHS) {
      rows.push(measured(5, `one call after GC, ${path}, ${sizeName(length)}`, ns(singleSamples[`${path} ${length}`]), 'µs'));
    }
  }
  rows.push(measured(5, '  one 64 MiB external view / one 16 B view',
    ratios(singleSamples[`external ${64 * MiB}`], singleSamples['external 16']), '×', { atMost: 2 }));
  for (const length of [16, 64 * MiB]) {
    rows.push(measured(5, `one call after GC, koffi.view + Buffer, ${sizeName(length)}`, ns(singleSamples[`koffi ${length}`]), 'µs'));
  }
  rows.push(measured(5, '  koffi: one 64 MiB view / one 16 B view',
    ratios(singleSamples[`koffi ${64 * MiB}`], singleSamples['koffi 16']), '×'));
  for (const kind of ['external', 'koffi', 'copy']) {
    for (const length of LENGTHS) {
      const label = { external: 'getBuffer', koffi: 'koffi.view + Buffer', copy: 'getBuffer copy path' }[kind];
      rows.push(measured(5, `tight loop, per call, ${label}, ${sizeName(length)}`, ns(loopSamples[`${kind} ${length}`]), 'µs'));
    }
  }
  return rows;
});
