'use strict';
// The live page of senscope serve in headless Chromium: the machine at a
// glance and every reading of /status.json shown as the shared formatter
// says, in sections of their own and natural order; processors as a grid;
// charts with history from the server, shown at once in a new tab; 1280x800
// and a phone's 390x844; dark and light; and what it says when the library
// cannot be used. SENSCOPE_UPDATE_SCREENSHOT=1 writes the README's
// screenshots to docs/ (otherwise to a scratch folder).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startServe, request, eventually } = require('./support/serve');
const { linuxLibraryDir, linuxOnly, scratchFolder, copyTree } = require('./support/linux');
const { fakeMachine } = require('./support/fake-machine');
const { debianTool, toolEnv } = require('./support/debian-tools');
const { quantityOf, shownValue } = require('../cli/serve/page/quantities');
const { summaryOf, naturally } = require('../cli/serve/page/sections');

const chromium = () => debianTool('/usr/bin/chromium', 'chromium');
const shotsDir = process.env.SENSCOPE_UPDATE_SCREENSHOT ? path.join(__dirname, '..', 'docs') : scratchFolder();

async function openBrowser(t) {
  const browser = await require('puppeteer-core').launch({
    executablePath: chromium().file,
    env: toolEnv(),
    headless: true,
    // Chromium's sandbox cannot start as root (as the tests run in CI).
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-dev-shm-usage',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  t.after(() => browser.close());
  return browser;
}

// A page that records its errors: refused loads and content-policy
// violations arrive as console errors.
async function openPage(browser, url, viewport) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('requestfailed', (req) => page.errors.push(`${req.url()} failed`));
  page.on('console', (message) => { if (message.type() === 'error') page.errors.push(message.text()); });
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

const refreshes = (page) => page.$eval('body', (body) => Number(body.dataset.refreshes || 0));
async function waitForRefreshes(page, count) {
  const from = await refreshes(page);
  await eventually(async () => (await refreshes(page)) >= from + count, { what: `${count} refreshes of the page` });
}

// What the page shows, read off one refresh: the pass, [device, sensor,
// text] of every reading, the tiles, the sections and their readings.
const shownState = (page) => page.evaluate(() => ({
  pass: document.body.dataset.pass,
  readings: [...document.querySelectorAll('[data-sensor]')]
    .map((el) => [el.dataset.device, el.dataset.sensor, el.dataset.shown]),
  tiles: Object.fromEntries([...document.querySelectorAll('.tile')].map((el) =>
    [el.dataset.summary, [el.dataset.shown, el.querySelector('.detail').textContent]])),
  sections: [...document.querySelectorAll('.card')].map((card) => [card.dataset.section,
    [...card.querySelectorAll('[data-sensor]')].map((el) => `${el.dataset.device}|${el.dataset.sensor}`)]),
}));

// The page's state and the /status.json of the same pass.
async function stateWithDocument(page, url) {
  return eventually(async () => {
    const state = await shownState(page);
    const status = await request(`${url}status.json`);
    return status.headers['x-senscope-pass'] === state.pass && { state, doc: JSON.parse(status.body) };
  }, { what: 'a page refresh and /status.json of the same pass' });
}

const shownOf = (sensor, value) => {
  const [text, unit] = shownValue(quantityOf(sensor, value), value);
  return unit ? `${text} ${unit}` : text;
};

const layoutOf = (page) => page.evaluate(() => ({
  overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
  cut: [...document.querySelectorAll('.value, .tile .figure')].filter((el) => el.scrollWidth > el.clientWidth + 1).length,
  columns: getComputedStyle(document.getElementById('sections')).gridTemplateColumns.split(' ').length,
  tops: Object.fromEntries([...document.querySelectorAll('.card')]
    .map((card) => [card.dataset.section, Math.round(card.getBoundingClientRect().top)])),
  charts: Object.fromEntries([...document.querySelectorAll('.card')].filter((card) => card.querySelector('.chart canvas'))
    .map((card) => { const chart = card.querySelector('.chart'); return [card.dataset.section,
      { series: Number(chart.dataset.series), points: Number(chart.dataset.points), range: chart.dataset.yRange.split(' ').map(Number) }]; })),
  background: getComputedStyle(document.documentElement).backgroundColor,
}));

async function screenshot(page, name, [width, height]) {
  const file = path.join(shotsDir, name);
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: file });
  const png = fs.readFileSync(file);
  assert.deepEqual([png.toString('latin1', 1, 4), png.readUInt32BE(16), png.readUInt32BE(20)], ['PNG', width, height]);
}

test('the page: every reading of /status.json in its section, the glance, charts, 1280x800 and 390x844',
  linuxOnly, async (t) => {
    if (chromium().skip) return t.skip(chromium().skip);
    const tree = copyTree('linux-machine');
    const zone = path.join(tree, 'sys', 'class', 'thermal', 'thermal_zone0', 'temp');
    const setZone = (milli) => {
      fs.writeFileSync(`${zone}.new`, String(milli));
      fs.renameSync(`${zone}.new`, zone);  // never seen half written
    };
    const server = await startServe(['--library', linuxLibraryDir, '--interval', '200'],
      { scenario: null, env: { SENSCOPE_ROOT: tree } });
    t.after(() => server.stop());
    const browser = await openBrowser(t);
    const page = await openPage(browser, server.url, { width: 1280, height: 800 });

    // A temperature that moves while the page is open, past the hottest.
    for (let step = 0; step < 12; step++) {
      setZone(Math.round(40000 + 8000 * Math.sin(step / 2)));
      await waitForRefreshes(page, 1);
    }
    setZone(51000);
    await eventually(async () => (await shownState(page)).readings.some(([device, sensor, text]) =>
      device === 'Thermal Zones' && sensor === 'acpitz 0 Temperature' && text === '51.0 °C'),
    { what: 'the new temperature on the page, without a reload' });

    const { state, doc } = await stateWithDocument(page, server.url);
    const expected = Object.entries(doc).flatMap(([device, readings]) =>
      Object.entries(readings || {}).map(([sensor, value]) => [device, sensor, shownOf(sensor, value)]));
    const sorted = (rows) => [...rows].sort((a, b) => a.join('|').localeCompare(b.join('|')));
    assert.deepEqual(sorted(state.readings), sorted(expected), 'every reading of /status.json once, as shown');

    const summary = summaryOf(doc);
    assert.deepEqual(summary.hottest, { device: 'Thermal Zones', sensor: 'acpitz 0 Temperature', value: 51 });
    assert.deepEqual(state.tiles, {
      cpu: [shownOf('Total Load', summary.cpu), 'total load'],
      memory: ['75.0 %', '12.0 of 16.0 GiB used'],
      hottest: ['51.0 °C', 'Thermal Zones · acpitz 0 Temperature'],
      disks: ['0 B/s', 'read 0 B/s · write 0 B/s'],
      network: ['0 B/s', 'in 0 B/s · out 0 B/s'],
    });

    const sections = Object.fromEntries(state.sections);
    assert.deepEqual(state.sections.map(([id]) => id),
      ['processors', 'network', 'disks', 'memory', 'temperatures', 'fans', 'power', 'batteries', 'other']);
    assert.deepEqual(sections.temperatures, ['nct6775|SYSTIN Temperature', 'nct6775|SYSTIN Temperature Alarm',
      'nct6775|Temperature 2', 'nvme Example SSD 1TB|Temperature 1', 'nvme Example SSD 1TB|Temperature 2',
      'Sensors Drive: external|Temperature 1', 'Thermal Zones|acpitz 0 Temperature'], 'natural order, alarms beside');
    assert.deepEqual(sections.fans, ['nct6775|Fan 2', 'nct6775|Fan 2 Fault', 'nct6775|Fan CPU', 'nct6775|Fan CPU Alarm',
      'nct6775|Rear Fan']);
    assert.ok(sections.batteries.includes('Battery BAT0|Charge Level') && sections.batteries.includes('Power Supply AC|Online'));
    assert.ok(sections.processors.includes('Test CPU 3000|Core 1 Clock'));

    const wide = await layoutOf(page);
    assert.equal(wide.overflow, 0, 'no sideways scrolling at 1280x800');
    assert.equal(wide.cut, 0, 'no value cut off');
    assert.equal(wide.columns, 3, 'three columns of cards at 1280 px');
    assert.ok(wide.tops.network < 800 && wide.tops.disks < 800, `network and disks above the fold: ${JSON.stringify(wide.tops)}`);
    assert.equal(wide.charts.temperatures.series, 6, 'one chart for all temperatures');
    assert.ok(wide.charts.temperatures.points >= 2, 'with history');
    // A flat zero is drawn flat: the axis keeps a span of 1 kB/s from 0.
    assert.deepEqual(wide.charts.disks.range.map((v) => v >= 0), [true, true]);
    assert.equal(wide.charts.disks.range[0], 0);
    assert.ok(wide.charts.disks.range[1] >= 1000, `${wide.charts.disks.range}`);
    assert.deepEqual(wide.charts.processors.range, [0, 1], 'loads span 0-100 %');
    const temperatureRange = wide.charts.temperatures.range;
    assert.ok(temperatureRange[0] < 30 && temperatureRange[1] > 45, `one scale for all: ${temperatureRange}`);
    assert.equal(await page.$eval('h1 .host', (el) => el.textContent), os.hostname());
    await screenshot(page, 'serve-page.png', [1280, 800]);

    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await waitForRefreshes(page, 1);
    const dark = await layoutOf(page);
    const light = wide.background.match(/\d+/g).slice(0, 3).map(Number);
    const darkRgb = dark.background.match(/\d+/g).slice(0, 3).map(Number);
    assert.ok(light.every((c) => c > 200) && darkRgb.every((c) => c < 60), `${wide.background} → ${dark.background}`);
    assert.equal(dark.charts.temperatures.series, 6, 'the charts made again in the dark colours');
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);

    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await waitForRefreshes(page, 2);
    const phone = await layoutOf(page);
    assert.equal(phone.overflow, 0, 'no sideways scrolling at 390x844');
    assert.equal(phone.cut, 0, 'no value cut off at 390x844');
    assert.equal(phone.columns, 1);
    await screenshot(page, 'serve-page-phone.png', [390, 844]);
    assert.deepEqual(page.errors, []);
  });

test('32 cores as a compact grid in natural order; a new tab shows the history at once', linuxOnly, async (t) => {
  if (chromium().skip) return t.skip(chromium().skip);
  const root = scratchFolder();
  const machine = fakeMachine(root, { cores: 32, model: 'Fake CPU', disks: ['vda', 'vdb'], interfaces: ['eth0', 'wlan0'] });
  const ticker = setInterval(machine.tick, 250);
  t.after(() => clearInterval(ticker));
  const server = await startServe(['--library', linuxLibraryDir, '--interval', '250'],
    { scenario: null, env: { SENSCOPE_ROOT: root } });
  t.after(() => server.stop());
  const browser = await openBrowser(t);
  const first = await openPage(browser, server.url, { width: 1280, height: 800 });
  await waitForRefreshes(first, 8);

  const grid = await first.$$eval('.core', (cells) => cells.map((cell) =>
    [cell.dataset.core, [...cell.querySelectorAll('[data-sensor]')].map((el) => el.dataset.sensor)]));
  assert.deepEqual(grid.map(([core]) => core), Array.from({ length: 32 }, (_, i) => String(i)), 'natural order');
  for (const [core, sensors] of grid) assert.deepEqual(sensors, [`Core ${core} Load`, `Core ${core} Clock`]);
  assert.deepEqual(['Core 2 Load', 'Core 10 Load'].sort(naturally), ['Core 2 Load', 'Core 10 Load']);
  const layout = await layoutOf(first);
  assert.ok(layout.tops.network < 800, `the network above the fold with 32 cores: ${JSON.stringify(layout.tops)}`);
  const height = await first.$eval('[data-section="processors"]', (card) => card.getBoundingClientRect().height);
  // The grid, the total load and one folded line of the per-core readings
  // and time totals; 32 rows of a list would be far taller.
  assert.ok(height < 600, `the processors card is ${height} px high`);
  assert.equal(layout.charts.network.series, 4, 'receive and send of both interfaces on one scale');

  // A tab opened now has the server's history on its first refresh.
  const points = layout.charts.network.points;
  const second = await openPage(browser, server.url, { width: 1280, height: 800 });
  await eventually(async () => (await refreshes(second)) >= 1, { what: 'the new tab\'s first refresh' });
  const again = await layoutOf(second);
  assert.ok(points >= 2 && again.charts.network.points >= points, `${again.charts.network.points} points at once (${points} in the first tab)`);
  assert.deepEqual([...first.errors, ...second.errors], []);
});

test('the page says when the library cannot be used, and why', linuxOnly, async (t) => {
  if (chromium().skip) return t.skip(chromium().skip);
  const missing = path.join(scratchFolder(), 'missing');
  const server = await startServe(['--library', missing, '--interval', '200']);
  t.after(() => server.stop());
  const browser = await openBrowser(t);
  const page = await openPage(browser, server.url, { width: 1280, height: 800 });
  await waitForRefreshes(page, 1);
  const problem = await page.$eval('#problem', (el) => ({ hidden: el.hidden, text: el.textContent }));
  assert.equal(problem.hidden, false);
  assert.equal(problem.text, `The monitoring library cannot be used: ${missing}: no such file or folder`);
  assert.equal(await page.$$eval('[data-sensor]', (rows) => rows.length), 0);
});
