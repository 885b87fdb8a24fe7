#!/usr/bin/env node
// npm run bench [-- --quick] [-- --json] [-- --only 1,5]
//
// Runs each figure in a process of its own, one after another, and prints
// one table (or, with --json, the same figures as JSON). Every comparison in
// a figure is measured side by side in that process, interleaved and
// repeated; rows give the median and the range of the repetitions. --quick
// runs fewer and shorter repetitions.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const paths = require('./lib/paths');
const { describeMachine } = require('./lib/machine');
const { formatTable } = require('./lib/table');

const FIGURES = [
  { number: 1, title: 'Status pass against its limit (native loop + pool round trip)', script: 'status_limit.js' },
  { number: 2, title: 'Concurrency: passes per second, 8 × 50 readings', script: 'concurrency.js' },
  { number: 3, title: 'Settle latency: OpenMonitor return → first call of the waiting pass', script: 'settle.js' },
  { number: 4, title: 'Pool use: fs.stat latency while requests wait for init', script: 'pool_use.js' },
  { number: 5, title: 'getBuffer', script: 'get_buffer.js' },
  { number: 6, title: 'The real machine: Linux monitoring library against systeminformation', script: 'linux_machine.js',
    folder: () => (fs.existsSync(paths.linuxFolder) ? paths.linuxFolder : paths.instantFolder) },
  { number: 7, title: 'Memory: RSS after GC', script: 'memory.js' },
  { number: 8, title: 'Serving: 50 clients scraping /metrics; one scrape against one status pass', script: 'serve.js',
    folder: () => (fs.existsSync(paths.linuxFolder) ? paths.linuxFolder : paths.instantFolder) },
  { number: 9, title: 'Waiting requests: cost per call as they grow, and what a dropped one keeps', script: 'waiting.js' },
  { number: 10, title: 'The Windows monitoring library under wine: a pass against the same system calls',
    script: 'windows_library.js' },
  { number: 11, title: 'The Linux monitoring library: its share of a pass against reading its files once', script: 'linux_library.js' },
  { number: 12, title: 'GPUs in the Linux monitoring library: a pass against the same reads in a plain loop', script: 'gpus.js' },
];

const args = process.argv.slice(2);
const quick = args.includes('--quick');
const json = args.includes('--json');
const onlyAt = args.indexOf('--only');
const only = onlyAt >= 0 ? new Set(args[onlyAt + 1].split(',').map(Number)) : null;

const needed = [paths.libraryIn(paths.instantFolder), paths.nativeLoop];
const missing = needed.filter((file) => !fs.existsSync(file));
if (missing.length) {
  console.error(`not built: ${missing.join(', ')}; run npm run build`);
  process.exit(2);
}

function judge(row) {
  if (!row.aim || row.median === undefined) return row;
  const met = row.aim.atMost !== undefined ? row.median <= row.aim.atMost : row.median >= row.aim.atLeast;
  return { ...row, met };
}

// The figure's rows, or one failed row with the end of its error output.
function runFigure(figure) {
  const env = { ...process.env };
  delete env.UV_THREADPOOL_SIZE;  // every figure runs on the default pool
  const child = spawnSync(process.execPath,
    ['--expose-gc', path.join(__dirname, 'figures', figure.script), ...(quick ? ['--quick'] : [])],
    { cwd: figure.folder ? figure.folder() : paths.instantFolder, env, encoding: 'utf8', maxBuffer: 16 << 20 });
  const lastLine = (child.stdout || '').trim().split('\n').pop();
  if (child.status === 0 && lastLine) return JSON.parse(lastLine).rows.map(judge);
  const reason = (child.stderr || String(child.error || `exit ${child.status}`)).trim().split('\n').slice(0, 3).join(' | ');
  return [{ figure: figure.number, label: figure.title, failed: reason }];
}

const report = { date: new Date().toISOString(), quick, machine: describeMachine(), figures: [] };
for (const figure of FIGURES) {
  if (only && !only.has(figure.number)) continue;
  if (!json) process.stderr.write(`figure ${figure.number} ...\n`);
  report.figures.push({ number: figure.number, title: figure.title, rows: runFigure(figure) });
}
console.log(json ? JSON.stringify(report, null, 2) : formatTable(report));
process.exit(report.figures.some((figure) => figure.rows.some((row) => row.failed)) ? 1 : 0);
