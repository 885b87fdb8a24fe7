#!/usr/bin/env node
// Builds everything native with sanitizers and runs the tests against it:
//
//   node scripts/sanitize.js            ASan+UBSan, then TSan
//   node scripts/sanitize.js asan|tsan  one of them
//   --steps unit,suites,stress          which runs (default: all three)
//   --stress-profile long               the stress profile (default sanitize-<kind>)
//
// Each build (build/sanitize-<kind>) runs the C++ unit tests, both packages'
// JavaScript suites and a short stress run, with the sanitizer runtimes
// preloaded into node. Any report of a runtime fails the run, also one from a
// child process whose exit a test does not look at. Known false reports of
// TSan inside Node and V8 themselves are suppressed in sanitize/tsan.supp.
'use strict';
const path = require('path');
const { packages, testFilesUnder } = require('./test-files');
const sanitize = require('./sanitize/builds');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const steps = option('steps', 'unit,suites,stress').split(',');
const selected = process.argv.slice(2)
  .filter((arg, i, all) => !arg.startsWith('-') && !all[i - 1]?.startsWith('--'));
const chosen = selected.length ? selected : Object.keys(sanitize.kinds);
for (const kind of chosen) {
  if (!sanitize.kinds[kind]) {
    console.error(`unknown sanitizer build ${kind}; one of ${Object.keys(sanitize.kinds).join(', ')}`);
    process.exit(2);
  }
}

const failures = [];
for (const kind of chosen) {
  const started = Date.now();
  console.log(`\n=== ${kind}: build`);
  sanitize.build(kind);
  const plain = sanitize.uninstrumentedBinaries(kind);
  if (plain.length) {
    failures.push(`${kind}: not instrumented: ${plain.join(', ')}`);
    continue;
  }
  sanitize.clearReports(kind);
  const tree = sanitize.treeDir(kind);

  const runs = [
    ['unit', 'C++ unit tests', ['ctest', '--test-dir', sanitize.buildDir(kind), '--output-on-failure'],
      { preload: false }],
    ['suites', 'JavaScript suites', [process.execPath, '--test',
      ...packages.flatMap((pkg) => testFilesUnder(tree, pkg))], {}],
    ['stress', 'stress', [process.execPath, path.join(tree, 'packages', 'senscope', 'test', 'stress', 'run.js'),
      '--profile', option('stress-profile', `sanitize-${kind}`)], {}],
  ].filter(([step]) => steps.includes(step));
  for (const [, name, argv, options] of runs) {
    console.log(`\n=== ${kind}: ${name}`);
    if (sanitize.runSanitized(kind, argv, options) !== 0) failures.push(`${kind}: ${name}`);
  }

  const found = sanitize.reports(kind);
  for (const report of found) console.error(`\n--- ${report.file}\n${report.text}`);
  if (found.length) failures.push(`${kind}: ${found.length} sanitizer report(s)`);
  const reuse = sanitize.reports.skipped ? ` (and ${sanitize.reports.skipped} descriptor-reuse report(s) left out)` : '';
  sanitize.reports.skipped = 0;
  console.log(`\n=== ${kind}: ${found.length} report(s)${reuse}, ${Math.round((Date.now() - started) / 1000)} s`);
}

if (failures.length) {
  console.error(`\nFailed: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('\nSanitizer runs passed with no report.');
