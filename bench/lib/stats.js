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

// Runs every case once per round, the order turning by one each round, so
// that a slow stretch of the machine falls on all cases alike. Returns each
// case's samples, one per round.
async function interleaved(rounds, cases) {
  const names = Object.keys(cases);
  const samples = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < names.length; i++) {
      const name = names[(round + i) % names.length];
      samples[name].push(await cases[name]());
    }
  }
  return samples;
}

// Per-round ratios of two cases' samples.
const ratios = (top, bottom) => top.map((value, i) => value / bottom[i]);

module.exports = { quantile, median, summary, interleaved, ratios };
