'use strict';
// A Prometheus server (Debian's package) for tests: scrapes the given
// targets every second on loopback; query(expression) answers the instant
// query API's result, or null while it has none.
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { request } = require('./serve');
const { debianTool, toolEnv } = require('./debian-tools');
const { scratchFolder } = require('./linux');

const prometheusTool = () => debianTool('/usr/bin/prometheus', 'prometheus');

const freePort = () => new Promise((resolve) => {
  const probe = net.createServer();
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// targets: ["127.0.0.1:PORT", ...]. Resolves { query, log(), stop() }.
async function startPrometheus(targets) {
  const dir = scratchFolder();
  const config = path.join(dir, 'prometheus.yml');
  fs.writeFileSync(config, [
    'global: { scrape_interval: 1s, scrape_timeout: 1s }',
    'scrape_configs:',
    '  - job_name: senscope',
    `    static_configs: [{ targets: ${JSON.stringify(targets)} }]`,
    '',
  ].join('\n'));
  const port = await freePort();
  const child = spawn(prometheusTool().file, [`--config.file=${config}`, `--storage.tsdb.path=${path.join(dir, 'data')}`,
    `--web.listen-address=127.0.0.1:${port}`], { stdio: ['ignore', 'ignore', 'pipe'], env: toolEnv() });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  const ended = new Promise((resolve) => child.on('close', resolve));
  const query = async (expression) => {
    const answer = await request(`http://127.0.0.1:${port}/api/v1/query?query=${encodeURIComponent(expression)}`)
      .catch(() => null);
    // A query Prometheus cannot parse is a fault of the test; other answers
    // than 200 come while it starts.
    if (answer && answer.status === 400) throw new Error(`${expression}: ${answer.body}`);
    if (!answer || answer.status !== 200) return null;
    const { data } = JSON.parse(answer.body);
    return data.result.length ? data.result : null;
  };
  return { query, log: () => log, stop: () => { child.kill('SIGTERM'); return ended; } };
}

module.exports = { startPrometheus, prometheusTool };
