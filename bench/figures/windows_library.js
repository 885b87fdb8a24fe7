'use strict';
// Figure 8: the Windows monitoring library under wine. A pass over it (the
// seven-entry calls a status pass makes) against the same system calls in a
// plain loop, measured side by side in one Windows process
// (windows_library_bench.exe, from the win32-x64 build); the pass without its
// 4,096 reading calls per device, to show what the library adds to the
// system calls themselves; and, for the record, a plain status() of the
// addon on the library in Windows node.exe.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const paths = require('../lib/paths');
const { measured, note, unavailable, runFigure } = require('../lib/figure');
const { ratios } = require('../lib/stats');

const LABEL = 'Windows library under wine';
const nodeVersion = '22.24.0';
const senscopeWindows = path.join(paths.senscope, 'build', 'win32-x64');
const benchProgram = path.join(senscopeWindows, 'bench', 'windows_library_bench.exe');
const library = path.join(paths.senscope, 'prebuilds', 'win32-x64', 'monitors', 'windows', 'lib', 'Telvano64.dll');

async function underWine(program, args, prefix) {
  const { winPath, runWine } = require(path.join(paths.root, 'scripts', 'windows', 'wine'));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-bench-'));
  try {
    const result = await runWine(program, args.map((arg) => (fs.existsSync(arg) ? winPath(arg) : arg)),
      { prefix, cwd: folder, logFile: path.join(folder, 'output.log'), echo: null, timeoutMs: 5 * 60 * 1000 });
    if (result.code !== 0) throw new Error(`${path.basename(program)} exit ${result.code}: ${result.output.slice(-400)}`);
    return JSON.parse(result.output.trim().split('\n').pop());
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

runFigure(async ({ quick }) => {
  if (!fs.existsSync(benchProgram) || !fs.existsSync(library)) {
    return [unavailable(8, LABEL, 'no win32-x64 build (node scripts/build.js --target win32-x64)')];
  }
  if (spawnSync('wine', ['--version']).status !== 0) return [unavailable(8, LABEL, 'wine is not installed')];
  const setup = require(path.join(paths.root, 'scripts', 'windows', 'setup'));
  const prefix = await setup.ensurePrefix();
  const rounds = quick ? 20 : 60;

  const run = await underWine(benchProgram, [library, String(rounds)], prefix);
  const status = await underWine(setup.ensureNode(nodeVersion),
    [path.join(__dirname, '..', 'lib', 'windows_status.js'), paths.senscope, String(rounds)], prefix);
  return [
    note(8, 'status() document', `${status.devices} devices, ${status.readings} readings`),
    measured(8, 'a pass over the library', run.pass, 'ms'),
    measured(8, 'the pass without its reading calls', run.refreshes, 'ms'),
    measured(8, 'the same system calls in a plain loop', run.calls, 'ms'),
    measured(8, '  pass / plain calls', ratios(run.pass, run.calls), '×', { atMost: 1.3 }),
    measured(8, '  pass without reading calls / plain calls', ratios(run.refreshes, run.calls), '×'),
    measured(8, 'status() of the addon on it (Windows node.exe 22)', status.ms, 'ms'),
  ];
});
