'use strict';
// Medians, quantiles and the spread of repeated samples, and the interleaved
// rounds every comparison runs in.

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
}

const median = (values) => quantile(values, 0.5);

// The median of the samples and their range.
function summary(values) {
  return { median: median(values), min: Math.min(...values), max: Math.max(...values), samples: values.length };
}

// A small seeded generator (mulberry32): the same orders on every run.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// Runs every case once per round, in an order shuffled anew each round, so
// that a slow stretch of the machine, or what one case leaves behind for the
// next (a heap to collect, cold caches), falls on all cases alike. Returns
// each case's samples, one per round.
async function interleaved(rounds, cases) {
  const names = Object.keys(cases);
  const samples = Object.fromEntries(names.map((name) => [name, []]));
  const random = generator(names.length * 7919 + rounds);
  for (let round = 0; round < rounds; round++) {
    const order = [...names];
    for (let i = order.length - 1; i > 0; i--) {
      const j = Math.floor(random() * (i + 1));
      [order[i], order[j]] = [order[j], order[i]];
    }
    for (const name of order) samples[name].push(await cases[name]());
  }
  return samples;
}

// Per-round ratios of two cases' samples.
const ratios = (top, bottom) => top.map((value, i) => value / bottom[i]);

module.exports = { quantile, median, summary, interleaved, ratios };
