// How each kind of host runs a package's node:test files, and how its
// summary is read back as { passed, failed, skipped, skips: [{ name, reason }] }.
//
//   node   node --test --test-reporter=tap FILES   ("# pass N", "ok 3 - name # SKIP reason")
//   bun    bun test --timeout MS FILES              (" N pass", " N skip", "(skip) name")
//   deno   deno test --allow-... FILES              ("ok | N passed | N failed | N ignored")
//
// Bun's node:test runs only under `bun test`; `deno run` would load the files
// and run no test at all. `bun test` also ends any test after 5 s, where Node
// and Deno set no limit: the type checks alone take longer than that on a
// loaded two-core machine, so Bun gets the five minutes that a whole suite has.
'use strict';

// Network: the serve tests talk HTTP (and the page test a browser's DevTools
// socket) on loopback only.
const denoPermissions = ['--allow-read', '--allow-env', '--allow-ffi', '--allow-run', '--allow-write', '--allow-sys',
  '--allow-net=127.0.0.1'];

function commandLine(kind, files) {
  switch (kind) {
    case 'node': return ['--test', '--test-reporter=tap', ...files];
    case 'bun': return ['test', '--timeout', String(5 * 60 * 1000), ...files];
    case 'deno': return ['test', ...denoPermissions, ...files];
    default: throw new Error(`unknown host kind ${kind}`);
  }
}

function count(output, pattern) {
  const matches = [...output.matchAll(pattern)];
  return matches.length ? Number(matches[matches.length - 1][1]) : null;
}

function parseTap(output) {
  const passed = count(output, /^# pass (\d+)\s*$/gm);
  if (passed === null) return null;
  const skips = [...output.matchAll(/^\s*ok \d+ - (.*?) # SKIP ?(.*)$/gm)]
    .map(([, name, reason]) => ({ name, reason: reason.trim() }));
  return {
    passed,
    failed: (count(output, /^# fail (\d+)\s*$/gm) || 0) + (count(output, /^# cancelled (\d+)\s*$/gm) || 0),
    skipped: (count(output, /^# skipped (\d+)\s*$/gm) || 0) + (count(output, /^# todo (\d+)\s*$/gm) || 0),
    skips,
  };
}

function parseBun(output) {
  const passed = count(output, /^\s*(\d+) pass\s*$/gm);
  if (passed === null) return null;
  const names = [...new Set([...output.matchAll(/^\(skip\) (.*?)(?: \[[\d.]+m?s\])?\s*$/gm)].map((m) => m[1]))];
  return {
    passed,
    failed: count(output, /^\s*(\d+) fail\s*$/gm) || 0,
    skipped: (count(output, /^\s*(\d+) skip\s*$/gm) || 0) + (count(output, /^\s*(\d+) todo\s*$/gm) || 0),
    skips: names.map((name) => ({ name, reason: null })),
  };
}

// Deno counts node:test subtests as steps of their test: both are counted
// here, as Node's reporter counts subtests as tests.
function parseDeno(output) {
  const summary = output.match(/^(?:ok|FAILED) \| (.*)$/m);
  if (!summary) return null;
  const part = (word) => {
    const m = summary[1].match(new RegExp(`(\\d+) ${word}(?: \\((\\d+) steps?\\))?`));
    return m ? Number(m[1]) + Number(m[2] || 0) : 0;
  };
  const names = [...new Set([...output.matchAll(/^(.*?) \.\.\. ignored/gm)].map((m) => m[1].trim()))];
  return {
    passed: part('passed'),
    failed: part('failed'),
    skipped: part('ignored'),
    skips: names.map((name) => ({ name, reason: null })),
  };
}

// The counts of one run. A run that exits non-zero with no failure counted
// (a crash, a timeout) or prints no summary counts as one failure more.
function readResult(kind, output, exitCode) {
  const parsed = { node: parseTap, bun: parseBun, deno: parseDeno }[kind](output);
  const result = parsed || { passed: 0, failed: 0, skipped: 0, skips: [] };
  if (!parsed || (exitCode !== 0 && result.failed === 0)) {
    result.failed += 1;
    result.note = parsed ? `exit ${exitCode} with no failed test counted` : `no test summary (exit ${exitCode})`;
  }
  return result;
}

module.exports = { commandLine, readResult };
