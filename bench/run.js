#!/usr/bin/env node
// Runs the benchmarks side by side and reports each gated case as a ratio of
// the direct call on the same number of threads.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const binary = path.resolve(__dirname, '..', 'build', 'linux-x64', 'bench', 'library_gate_bench');
if (!fs.existsSync(binary)) {
  console.error('library_gate_bench is not built: install libbenchmark-dev, then npm run build');
  process.exit(2);
}
const report = JSON.parse(execFileSync(binary, ['--benchmark_format=json',
  '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' }));

const medians = new Map();
for (const run of report.benchmarks) {
  if (run.aggregate_name !== 'median') continue;
  medians.set(run.run_name, run.cpu_time);
}
for (const [name, time] of medians) {
  if (!name.startsWith('gatedCall')) continue;
  const direct = medians.get(name.replace('gatedCall', 'directCall'));
  console.log(`${name}: ${time.toFixed(1)} ns per call, ${(time / direct).toFixed(2)}x the direct call` +
    ` (${direct.toFixed(1)} ns)`);
}
