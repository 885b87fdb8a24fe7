'use strict';
// The shipped Grafana dashboard and alert rules against a fleet: three serve
// instances on three fake machines, scraped by a real Prometheus (Debian's
// package), every query of the dashboard answered for each machine; the
// counters across an interface that goes and comes back (its total starts
// again from 0); the alert rules through promtool test rules; and the
// dashboard's JSON as a Grafana dashboard model.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { startServe, eventually } = require('./support/serve');
const { linuxLibraryDir, scratchFolder } = require('./support/linux');
const { fleetMachine } = require('./support/fleet-machine');
const { startPrometheus, prometheusTool } = require('./support/prometheus-server');
const { debianTool, toolEnv } = require('./support/debian-tools');

const packageDir = path.join(__dirname, '..');
const dashboard = JSON.parse(fs.readFileSync(path.join(packageDir, 'monitoring', 'grafana-dashboard.json'), 'utf8'));
const onLinux = process.platform === 'linux' ? {} : { skip: 'the Debian prometheus tools and the Linux library run on Linux only' };
const targetsOf = (model) => model.panels.flatMap((panel) => panel.targets.map((target) => ({ panel, target })));

test('the dashboard loads as a Grafana dashboard model: panels, targets and the instance variable', () => {
  assert.equal(typeof dashboard.title, 'string');
  assert.equal(typeof dashboard.uid, 'string');
  assert.ok(Number.isInteger(dashboard.schemaVersion) && dashboard.schemaVersion >= 36);
  const variables = new Map(dashboard.templating.list.map((variable) => [variable.name, variable]));
  const instance = variables.get('instance');
  assert.equal(instance.type, 'query');
  assert.match(instance.definition, /^label_values\(senscope_up, instance\)$/);
  assert.equal(instance.includeAll && instance.multi, true);
  assert.equal(variables.get('datasource').type, 'datasource');
  const ids = dashboard.panels.map((panel) => panel.id);
  assert.equal(new Set(ids).size, ids.length, 'panel ids are unique');
  for (const panel of dashboard.panels) {
    assert.ok(['timeseries', 'table', 'bargauge', 'stat', 'gauge'].includes(panel.type), `${panel.title}: ${panel.type}`);
    for (const key of ['h', 'w', 'x', 'y']) assert.ok(Number.isInteger(panel.gridPos[key]), `${panel.title}: gridPos.${key}`);
    assert.ok(panel.gridPos.x + panel.gridPos.w <= 24, `${panel.title} fits the 24 columns`);
    assert.equal(panel.datasource.uid, '${datasource}');
    assert.ok(panel.targets.length > 0, `${panel.title} has targets`);
    const refIds = panel.targets.map((target) => target.refId);
    assert.equal(new Set(refIds).size, refIds.length, `${panel.title}: refIds are unique`);
    for (const { expr } of panel.targets) assert.match(expr, /instance=~"\$instance"/, `${panel.title}: ${expr}`);
  }
  // What a fleet needs on one screen.
  const titles = dashboard.panels.map((panel) => panel.title).join('\n');
  for (const topic of ['CPU', 'Memory', 'Disk', 'Network', 'Filesystems', 'Temperatures', 'Fans', 'Batteries']) {
    assert.match(titles, new RegExp(topic));
  }
});

test('the alert rules pass promtool test rules', onLinux, (t) => {
  const promtool = debianTool('/usr/bin/promtool', 'prometheus');
  if (promtool.skip) return t.skip(promtool.skip);
  const { status, stdout, stderr } = spawnSync(promtool.file,
    ['test', 'rules', path.join(__dirname, 'fixtures', 'prometheus', 'alert-rules.test.yml')],
    { encoding: 'utf8', timeout: 60000, env: toolEnv() });
  assert.equal(status, 0, `${stdout}${stderr}`);
  assert.match(stdout, /SUCCESS/);
});

// A dashboard query as Grafana sends it: the variables given values.
const resolved = (expr) => expr.replace(/\$instance/g, '.+').replace(/\$__rate_interval/g, '15s');

test('a Prometheus scraping three machines answers every dashboard query for each, and counters survive a reset',
  onLinux, async (t) => {
    if (prometheusTool().skip) return t.skip(prometheusTool().skip);
    const machines = [0, 1, 2].map((n) => {
      const root = scratchFolder();
      return { root, tree: fleetMachine(root, n) };
    });
    const ticker = setInterval(() => machines.forEach(({ tree }) => tree.tick()), 500);
    t.after(() => clearInterval(ticker));
    const servers = await Promise.all(machines.map(({ root }) => startServe(['--library', linuxLibraryDir,
      '--interval', '500'], { env: { SENSCOPE_ROOT: root }, scenario: null })));
    t.after(() => Promise.all(servers.map((server) => server.stop())));
    const instances = servers.map((server) => `127.0.0.1:${server.port}`);
    const prometheus = await startPrometheus(instances);
    t.after(prometheus.stop);
    const perInstance = async (expression) => {
      const result = await prometheus.query(expression);
      if (!result) return null;
      const seen = new Set(result.map((series) => series.metric.instance));
      return instances.every((instance) => seen.has(instance)) ? result : null;
    };
    try {
      for (const { panel, target } of targetsOf(dashboard)) {
        const expression = resolved(target.expr);
        const result = await eventually(() => perInstance(expression),
          { ms: 60000, every: 500, what: `${panel.title}: ${expression} for ${instances.join(', ')}` });
        for (const series of result) assert.ok(Number.isFinite(Number(series.value[1])), `${expression}: ${series.value[1]}`);
      }

      // Machine 0 loses eth1, which comes back with its total from 0.
      const [first] = instances;
      const counter = `senscope_network_receive_bytes_total{instance="${first}",device="eth1"}`;
      const before = Number((await eventually(() => prometheus.query(counter), { what: counter }))[0].value[1]);
      assert.ok(before > 0);
      machines[0].tree.unplug('eth1');
      const gone = `senscope_device_up{instance="${first}",device="Network eth1"} == 0`;
      await eventually(() => prometheus.query(gone), { ms: 30000, every: 250, what: gone });
      machines[0].tree.plugIn('eth1');
      const reset = `resets(${counter}[5m]) > 0`;
      await eventually(() => prometheus.query(reset), { ms: 30000, every: 250, what: reset });
      // increase() counts what came before the reset and what came after it.
      const grown = `increase(${counter}[5m]) > ${before} and ${counter} < ${before}`;
      await eventually(() => prometheus.query(grown), { ms: 30000, every: 250, what: grown });
      const back = `senscope_device_up{instance="${first}",device="Network eth1"} == 1`;
      assert.ok(await prometheus.query(back), back);
      // The other machines' eth1 did not reset.
      const others = await prometheus.query(`resets(senscope_network_receive_bytes_total{device="eth1"}[5m]) == 0`);
      assert.deepEqual(others.map((series) => series.metric.instance).sort(), instances.slice(1).sort());
    } catch (error) {
      error.message += `\n--- prometheus log\n${prometheus.log().slice(-3000)}`;
      throw error;
    }
  });
