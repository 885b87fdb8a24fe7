#!/usr/bin/env node
// Runs every test of the Linux build: the C++ unit tests through ctest, then
// the JavaScript suites of both packages with Node's test runner.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { root, packages, testFiles } = require('./test-files');
const { missingCopies } = require('./package-files');

const buildDir = path.join(root, 'build', 'linux-x64');
if (!fs.existsSync(path.join(buildDir, 'CMakeCache.txt'))) {
  console.error('No build found: run `npm install` (or `npm run build`) first.');
  process.exit(2);
}
// Copied by the build from scripts/package-files/; a checkout built before
// they left git has none.
const missing = missingCopies();
if (missing.length) {
  console.error(`Missing ${missing.join(', ')}: run \`npm run build\` first (the build copies it from scripts/package-files/).`);
  process.exit(2);
}

function run(command, args) {
  const { status, error } = spawnSync(command, args, { stdio: 'inherit', cwd: root });
  if (error) throw error;
  return status;
}

const failures = [];
if (run('ctest', ['--test-dir', buildDir, '--output-on-failure']) !== 0) failures.push('C++ unit tests');

const files = packages.flatMap(testFiles);
if (run(process.execPath, ['--test', ...files]) !== 0) failures.push('JavaScript tests');

if (failures.length) {
  console.error(`\nFailed: ${failures.join(', ')}`);
  process.exit(1);
}
console.log('\nAll tests passed.');
