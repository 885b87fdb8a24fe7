#!/usr/bin/env node
// Builds everything native with sanitizers and runs the tests against it:
//
//   node scripts/sanitize.js            ASan+UBSan, then TSan
//   node scripts/sanitize.js asan|tsan  one of them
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

const selected = process.argv.slice(2).filter((arg) => !arg.startsWith('-'));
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
  sanitize.clearReports(kind);
  const tree = sanitize.treeDir(kind);

  const steps = [
    ['C++ unit tests', ['ctest', '--test-dir', sanitize.buildDir(kind), '--output-on-failure'],
      { preload: false }],
    ['JavaScript suites', [process.execPath, '--test',
      ...packages.flatMap((pkg) => testFilesUnder(tree, pkg))], {}],
    ['stress', [process.execPath, path.join(tree, 'packages', 'senscope', 'test', 'stress', 'run.js'),
      '--profile', `sanitize-${kind}`], {}],
  ];
  for (const [name, argv, options] of steps) {
    console.log(`\n=== ${kind}: ${name}`);
    if (sanitize.runSanitized(kind, argv, options) !== 0) failures.push(`${kind}: ${name}`);
  }

  const found = sanitize.reports(kind);
  for (const report of found) console.error(`\n--- ${report.file}\n${report.text}`);
  if (found.length) failures.push(`${kind}: ${found.length} sanitizer report(s)`);
  console.log(`\n=== ${kind}: ${found.length} report(s), ${Math.round((Date.now() - started) / 1000)} s`);
}

if (failures.length) {
  console.error(`\nFailed: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('\nSanitizer runs passed with no report.');
