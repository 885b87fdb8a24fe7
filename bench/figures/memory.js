'use strict';
// Figure 7: memory. RSS over 40,000 status passes (8 devices of 50
// readings, four in flight), sampled every 5,000 after a GC, and over 200,000
// getBuffer calls, sampled every 25,000 after a GC. RSS settles after a
// warm-up, so each series reports its growth over its second half.
const koffi = require('koffi');
const paths = require('../lib/paths');
const { measured, note, runFigure } = require('../lib/figure');
const { instantMonitor } = require('../lib/native');
const { senscope } = require(paths.senscope);
const { getBuffer } = require(paths.memlens);

const MiB = 1024 * 1024;

if (typeof global.gc !== 'function') throw new Error('run with --expose-gc');

// A GC, then one turn of the event loop, where the host runs the finalisers
// of the collected buffers.
async function rssAfterGc() {
  global.gc();
  await new Promise(setImmediate);
  return process.memoryUsage().rss / MiB;
}

// RSS after every `every` steps of `total`, starting with the RSS before the first.
async function rssSeries(total, every, step) {
  const series = [await rssAfterGc()];
  for (let done = 0; done < total; done += every) {
    await step(every);
    series.push(await rssAfterGc());
  }
  return series;
}

function growthRows(name, total, every, series) {
  const half = series[series.length / 2 | 0];
  const last = series[series.length - 1];
  return [
    note(7, `RSS over ${total.toLocaleString('en')} ${name}`,
      `${series.map((value) => value.toFixed(1)).join(' → ')} MiB, every ${every.toLocaleString('en')}`),
    { figure: 7, label: `  growth, ${name} ${(total / 2).toLocaleString('en')} → ${total.toLocaleString('en')}`,
      unit: 'MiB', median: last - half, samples: 1, ...(name === 'passes' ? { aim: { atMost: 1 } } : {}) },
  ];
}

runFigure(async ({ quick }) => {
  instantMonitor().setDevices(8);
  const monitor = new senscope();
  if (!(await monitor.init(0x80040))) throw new Error('init failed on the instant library');
  const passes = async (count) => {
    let started = 0;
    const lane = async () => {
      while (started < count) {
        started++;
        await monitor.status();
      }
    };
    await Promise.all([lane(), lane(), lane(), lane()]);
  };

  const block = koffi.load('libc.so.6').func('void *malloc(size_t size)')(4096);
  const address = Number(koffi.address(block));
  const views = async (count) => {
    for (let i = 0; i < count; i++) getBuffer(address, 16 + (i & 4095));
  };

  const scale = quick ? 5 : 1;
  const passTotal = 40000 / scale;
  const viewTotal = 200000 / scale;
  return [
    ...growthRows('passes', passTotal, 5000 / scale, await rssSeries(passTotal, 5000 / scale, passes)),
    ...growthRows('getBuffer calls', viewTotal, 25000 / scale, await rssSeries(viewTotal, 25000 / scale, views)),
  ];
});
