'use strict';
// /metrics against the Prometheus tools: promtool's checker on every kind of
// exposition serve writes, and a real Prometheus server scraping it on
// loopback, queried through its API.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const path = require('path');
const { startServe, request, eventually } = require('./support/serve');
const { linuxLibraryDir, fixturesDir, scratchFolder } = require('./support/linux');
const { debianTool, toolEnv } = require('./support/debian-tools');
const { startPrometheus, prometheusTool: prometheus } = require('./support/prometheus-server');

const promtool = () => debianTool('/usr/bin/promtool', 'prometheus');
// Windows node under wine cannot start the Linux binaries.
const onLinux = process.platform === 'linux' ? {} : { skip: 'the Debian prometheus tools run on Linux only' };

function checkMetrics(text) {
  const { status, stdout, stderr } = spawnSync(promtool().file, ['check', 'metrics'],
    { input: text, encoding: 'utf8', timeout: 60000, env: toolEnv() });
  return { status, output: `${stdout}${stderr}` };
}

test('promtool check metrics accepts every exposition serve writes', onLinux, async (t) => {
  if (promtool().skip) return t.skip(promtool().skip);
  // promtool itself catches a fault of the kind it is here for.
  const repeated = '# HELP a_b x\n# TYPE a_b gauge\na_b 1\n# HELP a_b x\n# TYPE a_b gauge\na_b 2\n';
  assert.notEqual(checkMetrics(repeated).status, 0, 'promtool refuses a repeated family');

  const runs = [
    ['the stand-in document', []],
    ['the Linux fixture machine', ['--library', linuxLibraryDir], { SENSCOPE_ROOT: path.join(fixturesDir, 'linux-machine') }],
    ['a library that cannot be used', ['--library', path.join(scratchFolder(), 'missing')]],
  ];
  for (const [what, args, env = {}] of runs) {
    const server = await startServe(args, { env });
    try {
      const { body } = await request(`${server.url}metrics`);
      const { status, output } = checkMetrics(body);
      assert.equal(status, 0, `${what}: ${output}\n${body}`);
      assert.equal(output, '', `${what}: no lint warnings`);
    } finally {
      await server.stop();
    }
  }
});

test('a Prometheus server scrapes it: a temperature and a load through the query API', onLinux,
  async (t) => {
    if (prometheus().skip) return t.skip(prometheus().skip);
    const server = await startServe(['--interval', '200']);
    t.after(() => server.stop());
    const { query, log, stop } = await startPrometheus([`127.0.0.1:${server.port}`]);
    t.after(stop);
    const value = async (expression) => {
      const result = await eventually(() => query(expression), { ms: 30000, every: 250, what: expression });
      return result.map((series) => [series.metric, Number(series.value[1])]);
    };
    try {
      assert.deepEqual((await value('up{job="senscope"}')).map(([, v]) => v), [1]);
      const [[labels, celsius]] = await value('senscope_temperature_celsius{sensor="CPU Temperature"}');
      assert.equal(celsius, 41.5);
      assert.equal(labels.device, 'Board A');
      assert.deepEqual((await value('senscope_load_ratio{device="Board A",sensor="Total Load"}')).map(([, v]) => v), [0.125]);
      assert.deepEqual((await value('senscope_up')).map(([, v]) => v), [1]);
      // The escaped device name arrives whole.
      const [[battery]] = await value('senscope_level_ratio');
      assert.equal(battery.device, 'Battery "main" C:\\pack\nsecond line');
    } catch (error) {
      error.message += `\n--- prometheus log\n${log().slice(-3000)}`;
      throw error;
    }
  });
