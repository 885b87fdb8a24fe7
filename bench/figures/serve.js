'use strict';
// Figure 8: serving. A `senscope serve` process on the Linux monitoring
// library (the instant library where that is not built): 50 clients scraping
// /metrics for 10 s on loopback (autocannon), with its errors, 99th
// percentile latency, requests per second and the server's RSS before and
// after. Then the cost of one scrape against one status pass, side by side
// in this process: the formatting alone (the first scrape after a pass
// formats the readings, later ones reuse that text), and a GET /metrics over
// loopback. Last, scrapes on new connections every 50 ms, first alone, then
// with 1,000 slow clients (headers a byte a second, reconnecting when
// closed) holding connections: their median and 99th percentile.
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const paths = require('../lib/paths');
const { now, measured, note, unavailable, runFigure } = require('../lib/figure');
const { interleaved, ratios, quantile } = require('../lib/stats');
const { startSlowClients } = require(path.join(paths.senscope, 'test', 'support', 'slow-clients'));

const CLIENTS = 50;
const SLOW_CLIENTS = 1000;
const SCRAPE_EVERY_MS = 50;
const SCRAPE_TIMEOUT_MS = 5000;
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

// One scrape on a new connection: its time in ms, or null when it failed or
// took longer than SCRAPE_TIMEOUT_MS.
function scrapeOnce(url) {
  const start = now();
  return new Promise((resolve) => {
    const req = http.get(url, { agent: false, timeout: SCRAPE_TIMEOUT_MS }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode === 200 ? (now() - start) / 1e6 : null));
    });
    req.on('timeout', () => req.destroy());
    req.on('error', () => resolve(null));
  });
}

// Scrapes every SCRAPE_EVERY_MS for `seconds`: { times, failed }.
async function scrapeSeries(url, seconds) {
  const times = [];
  let failed = 0;
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const time = await scrapeOnce(url);
    if (time === null) failed += 1;
    else times.push(time);
    await new Promise((resolve) => setTimeout(resolve, SCRAPE_EVERY_MS));
  }
  return { times, failed };
}

function scrapeRows(what, { times, failed }) {
  const total = times.length + failed;
  return [
    note(8, `${what}: failed or over ${SCRAPE_TIMEOUT_MS / 1000} s`, `${failed} of ${total} scrapes`),
    ...(times.length ? [
      { figure: 8, label: `${what}: latency, median`, unit: 'ms', median: quantile(times, 0.5), samples: times.length },
      { figure: 8, label: `${what}: latency, 99th percentile`, unit: 'ms', median: quantile(times, 0.99),
        samples: times.length },
    ] : []),
  ];
}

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

    const alone = await scrapeSeries(`${url}metrics`, seconds);
    const slow = await startSlowClients(Number(new URL(url).port), SLOW_CLIENTS);
    let attacked;
    try {
      attacked = await scrapeSeries(`${url}metrics`, seconds);
    } finally {
      await slow.stop();
    }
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
      ...scrapeRows('scrapes on new connections, alone', alone),
      ...scrapeRows(`the same with ${SLOW_CLIENTS.toLocaleString('en')} slow clients`, attacked),
    ];
  } finally {
    child.kill('SIGTERM');
  }
});
