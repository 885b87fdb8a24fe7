'use strict';
// The history serve keeps for the page: 15 minutes of bucket means, bounded
// in memory whatever the interval and the number of readings, coarser when
// readings are added, and /history.json over HTTP.
const test = require('node:test');
const assert = require('node:assert/strict');
const { History, WINDOW_MS, POINT_BUDGET, POINTS_PER_SERIES } = require('../cli/serve/history');
const { startServe, request, eventually } = require('./support/serve');

const docOf = (devices, sensors, value) => Object.fromEntries(Array.from({ length: devices }, (_, d) =>
  [`Device ${d}`, Object.fromEntries(Array.from({ length: sensors }, (_, s) => [`Sensor ${s} Load`, value]))]));

test('bounded at any interval and reading count: coarser buckets, never more points', () => {
  for (const [devices, sensors, intervalMs] of [[1, 3, 100], [10, 10, 50], [40, 25, 1000], [400, 50, 5000]]) {
    const history = new History();
    const start = 1.7e12;
    const doc = docOf(devices, sensors, 5);
    // 20 minutes of passes.
    for (let at = start; at <= start + 20 * 60 * 1000; at += intervalMs) history.add(doc, at);
    const count = devices * sensors;
    assert.ok(history.size <= POINT_BUDGET, `${count} series: ${history.size} points`);
    assert.equal(history.points, Math.max(30, Math.min(POINTS_PER_SERIES, Math.floor(POINT_BUDGET / count))));
    const { times, series, step } = history.toJSON(start + 20 * 60 * 1000);
    assert.equal(series.length, Math.min(count, POINT_BUDGET / 30 | 0));
    assert.ok(times.length <= history.points && times.length >= history.points - 1, `${times.length} buckets`);
    const span = (times[times.length - 1] - times[0] + step) * 1000;
    assert.ok(span <= WINDOW_MS + step * 1000 && span >= WINDOW_MS - 2 * step * 1000, `spans ${span} ms`);
    assert.ok(series.every(({ values }) => values.every((value) => value === 5)));
  }
});

test('bucket means, gaps as null, the points merged when readings are added, and since', () => {
  const history = new History({ windowMs: 60000, pointsPerSeries: 60, budget: 120 });
  // One reading a second for a minute, its value the second: 1 s buckets.
  for (let second = 0; second < 60; second++) {
    history.add({ A: { 'X Load': second, ...(second % 10 ? {} : { 'Y Load': 1 }) } }, second * 1000 + 500);
  }
  let json = history.toJSON(59999);
  assert.equal(json.step, 1);
  assert.deepEqual(json.times, Array.from({ length: 60 }, (_, i) => i));
  assert.deepEqual(json.series.map((s) => s.sensor), ['X Load', 'Y Load']);
  assert.deepEqual(json.series[0].values, json.times);
  assert.deepEqual(json.series[1].values.slice(0, 11), [1, ...Array(9).fill(null), 1]);
  // Two more readings: the budget allows 30 points each, so 2 s buckets,
  // each the mean of the two seconds it covers.
  history.add({ A: { 'X Load': 60, 'Z Load': 7 }, B: { 'X Load': 8 } }, 60500);
  json = history.toJSON(60999);
  assert.equal(json.step, 2);
  assert.equal(history.size, 4 * 30);
  const x = json.series.find((s) => s.device === 'A' && s.sensor === 'X Load');
  assert.deepEqual(json.times.slice(-3), [56, 58, 60]);
  assert.deepEqual(x.values.slice(-3), [56.5, 58.5, 60]);
  assert.deepEqual(json.series.find((s) => s.sensor === 'Z Load').values.slice(-2), [null, 7]);
  // Only the buckets from `since` on.
  assert.deepEqual(history.toJSON(60999, 58).times, [58, 60]);
  // Strings and nulls have no history.
  history.add({ A: { Flag: 'Yes', 'Temperature 3': null } }, 61000);
  assert.equal(history.toJSON(61000).series.length, 4);
});

test('/history.json: the passes so far, since, and a bad since', async (t) => {
  const server = await startServe(['--interval', '100']);
  t.after(() => server.stop());
  const history = await eventually(async () => {
    const json = JSON.parse((await request(`${server.url}history.json`)).body);
    return json.times.length >= 2 && json;
  }, { what: 'two buckets of history' });
  assert.equal(history.step, 1, '15 minutes in 900 buckets');
  const temperature = history.series.find((s) => s.device === 'Board A' && s.sensor === 'CPU Temperature');
  assert.ok(temperature.values.every((value) => value === 41.5), temperature.values.join(' '));
  assert.ok(!history.series.some((s) => s.sensor === 'Throttling'), 'flags have no history');
  const last = history.times[history.times.length - 1];
  const since = JSON.parse((await request(`${server.url}history.json?since=${last}`)).body);
  assert.ok(since.times.length >= 1 && since.times.every((time) => time >= last), since.times.join(' '));
  for (const bad of ['abc', '-1', '1e9', '']) {
    const answer = await request(`${server.url}history.json?since=${bad}`);
    assert.equal(answer.status, 400, bad);
  }
});
