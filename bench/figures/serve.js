'use strict';
// Figure 8: serving. A `senscope serve` process on the Linux monitoring
// library (the instant library where that is not built): 50 clients scraping
// /metrics for 10 s on loopback (autocannon), with its errors, 99th
// percentile latency, requests per second and the server's RSS before and
// after. Then the cost of one scrape against one status pass, side by side
// in this process: the formatting alone (the first scrape after a pass
// formats the readings, later ones reuse that text), and a GET /metrics over
// loopback.
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const paths = require('../lib/paths');
const { now, measured, note, unavailable, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');

const CLIENTS = 50;
const MiB = 1024 * 1024;

function rssOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^VmRSS:\s+(\d+) kB$/m)[1]) * 1024 / MiB;
}

function startServer(folder) {
  const child = spawn(process.execPath, [path.join(paths.senscope, 'bin', 'senscope.js'), 'serve', '--port', '0',
    '--library', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve({ child, url: out.split('\n')[0] });
    });
    child.on('close', (code) => reject(new Error(`serve ended with ${code}`)));
  });
}

const get = (url, agent) => new Promise((resolve, reject) => {
  http.get(url, { agent }, (res) => {
    res.resume();
    res.on('end', () => (res.statusCode === 200 ? resolve() : reject(new Error(`HTTP ${res.statusCode}`))));
  }).on('error', reject);
});

async function timed(work) {
  const start = now();
  await work();
  return (now() - start) / 1e6;
}

runFigure(async ({ quick }) => {
  let autocannon;
  try {
    autocannon = require('autocannon');
  } catch {
    return [unavailable(8, 'serving', 'autocannon is not installed (npm install at the root)')];
  }
  const folder = process.cwd();
  const { renderMetrics } = require(path.join(paths.senscope, 'cli', 'serve', 'exposition'));
  const { child, url } = await startServer(folder);
  try {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    await get(`${url}metrics`, agent);
    await new Promise((resolve) => setTimeout(resolve, 1500));  // a few passes, then the baseline
    const rssBefore = rssOf(child.pid);
    const seconds = quick ? 3 : 10;
    const load = await autocannon({ url: `${url}metrics`, connections: CLIENTS, duration: seconds });
    const rssAfter = rssOf(child.pid);

    const { senscope } = require(paths.senscope);
    const monitor = new senscope();
    if (!(await monitor.init(0x80040))) throw new Error(`init() on ${folder} resolved false`);
    const doc = JSON.parse(await monitor.status());
    const snapshot = { up: true, doc, passSeconds: 0.001 };
    const readings = doc ? Object.values(doc).reduce((sum, device) => sum + Object.keys(device || {}).length, 0) : 0;
    const samples = await interleaved(quick ? 11 : 31, {
      pass: () => timed(() => monitor.status()),
      // The first scrape of a pass formats its readings; later ones reuse that text.
      format: () => timed(() => renderMetrics({ ...snapshot })),
      again: () => timed(() => renderMetrics(snapshot)),
      get: () => timed(() => get(`${url}metrics`, agent)),
    });
    agent.destroy();
    monitor.deInit();
    const library = folder === paths.linuxFolder ? 'the Linux library' : 'the instant library';
    return [
      note(8, 'server', `senscope serve on ${library}, ${readings} readings; ${CLIENTS} clients for ${seconds} s`),
      note(8, 'errors, timeouts and non-2xx answers',
        `${load.errors + load.timeouts + load.non2xx} of ${load.requests.total.toLocaleString('en')} requests`),
      { figure: 8, label: 'requests per second', unit: '/s', median: load.requests.average,
        min: load.requests.min, max: load.requests.max, samples: seconds },
      { figure: 8, label: 'latency, 99th percentile', unit: 'ms', median: load.latency.p99, samples: load.requests.total },
      { figure: 8, label: 'latency, median', unit: 'ms', median: load.latency.p50, samples: load.requests.total },
      note(8, 'server RSS before → after', `${rssBefore.toFixed(1)} → ${rssAfter.toFixed(1)} MiB`),
      measured(8, 'status pass (status())', samples.pass, 'ms'),
      measured(8, 'one scrape, formatting the text (first scrape of a pass)', samples.format, 'ms'),
      measured(8, 'one scrape, formatting the text (later scrapes of a pass)', samples.again, 'ms'),
      measured(8, 'one scrape, GET /metrics on loopback', samples.get, 'ms'),
      measured(8, '  formatting / pass', ratios(samples.format, samples.pass), '×', { atMost: 1 }),
      measured(8, '  GET /metrics / pass', ratios(samples.get, samples.pass), '×'),
    ];
  } finally {
    child.kill('SIGTERM');
  }
});
