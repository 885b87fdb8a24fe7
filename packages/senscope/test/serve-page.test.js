'use strict';
// The live page of senscope serve in headless Chromium: it refreshes without
// reloading, shows every reading of /status.json with its unit, fits a
// 1280x800 screen and a phone's width, and says when the library cannot be
// used. The 1280x800 screenshot is the one the README shows
// (SENSCOPE_UPDATE_SCREENSHOT=1 writes it to docs/; otherwise to a scratch
// folder).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startServe, request, eventually } = require('./support/serve');
const { linuxLibraryDir, linuxOnly, scratchFolder, copyTree } = require('./support/linux');
const { debianTool, toolEnv } = require('./support/debian-tools');
const { quantityOf, shownValue } = require('../cli/serve/page/quantities');

const chromium = () => debianTool('/usr/bin/chromium', 'chromium');
const screenshotFile = process.env.SENSCOPE_UPDATE_SCREENSHOT
  ? path.join(__dirname, '..', 'docs', 'serve-page.png')
  : path.join(scratchFolder(), 'serve-page.png');

async function openBrowser(t) {
  const browser = await require('puppeteer-core').launch({
    executablePath: chromium().file,
    env: toolEnv(),
    headless: true,
    // The tests run as root in CI, where Chromium's sandbox cannot start.
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  t.after(() => browser.close());
  return browser;
}

// [device, sensor, shown text] of every reading row on the page.
const shownRows = (page) => page.$$eval('.reading', (rows) => rows.map((row) => {
  const value = row.querySelector('.value');
  const unit = value.querySelector('.unit');
  return [row.dataset.device, row.dataset.sensor, unit ? `${value.firstChild.textContent} ${unit.textContent}` : value.textContent];
}));

const refreshes = (page) => page.$eval('body', (body) => Number(body.dataset.refreshes || 0));
async function waitForRefreshes(page, count) {
  const from = await refreshes(page);
  await eventually(async () => (await refreshes(page)) >= from + count, { what: `${count} refreshes of the page` });
}

test('the page: live values that match /status.json, sparklines, 1280x800 and a phone', linuxOnly, async (t) => {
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
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('requestfailed', (req) => errors.push(`${req.url()} failed`));
  // Refused loads and content-policy violations arrive as console errors.
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(server.url, { waitUntil: 'load' });

  // A temperature that moves while the page is open: a history for its sparkline.
  for (let step = 0; step < 12; step++) {
    setZone(Math.round(30000 + 6000 * Math.sin(step / 2)));
    await waitForRefreshes(page, 1);
  }
  setZone(31000);
  await eventually(async () => (await shownRows(page)).some(([device, sensor, text]) =>
    device === 'Thermal Zones' && sensor === 'acpitz 0 Temperature' && text === '31.0 °C'),
  { what: 'the new temperature on the page, without a reload' });
  await waitForRefreshes(page, 2);

  const doc = JSON.parse((await request(`${server.url}status.json`)).body);
  const expected = [];
  for (const [device, readings] of Object.entries(doc)) {
    for (const [sensor, value] of Object.entries(readings || {})) {
      const [text, unit] = shownValue(quantityOf(sensor, value), value);
      expected.push([device, sensor, unit ? `${text} ${unit}` : text]);
    }
  }
  assert.deepEqual(await shownRows(page), expected, 'every reading of /status.json, in its order, as shown');
  assert.ok(expected.some((row) => row.join('|') === 'nct6775|SYSTIN Temperature|45.0 °C'));
  assert.ok(expected.some((row) => row.join('|') === 'Memory|Total Memory|16.00 GiB'));
  assert.ok(expected.some((row) => row.join('|') === 'nct6775|Vcore Voltage Alarm|Yes'));
  assert.equal(await page.$eval('h1 .host', (el) => el.textContent), os.hostname());
  const devices = await page.$$eval('.device h2', (heads) => heads.map((h) => h.textContent));
  assert.deepEqual(devices, Object.keys(doc));

  const layout = () => page.evaluate(() => ({
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    charts: document.querySelectorAll('.reading .spark canvas').length,
    numeric: [...document.querySelectorAll('.reading')].filter((row) => !/flag/.test(row.querySelector('.value').className)).length,
    cutValues: [...document.querySelectorAll('.reading .value')].filter((el) => el.scrollWidth > el.clientWidth + 1).length,
    columns: getComputedStyle(document.getElementById('devices')).gridTemplateColumns.split(' ').length,
  }));
  const wide = await layout();
  assert.equal(wide.overflow, 0, 'no sideways scrolling at 1280x800');
  assert.equal(wide.charts, wide.numeric, 'a sparkline for every numeric reading');
  assert.equal(wide.cutValues, 0, 'no value cut off');
  assert.ok(wide.columns >= 3, `${wide.columns} columns of devices at 1280 px`);
  fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
  await page.screenshot({ path: screenshotFile });
  const png = fs.readFileSync(screenshotFile);
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 800]);

  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await waitForRefreshes(page, 1);
  const phone = await layout();
  assert.equal(phone.overflow, 0, 'no sideways scrolling at a phone width');
  assert.equal(phone.cutValues, 0, 'no value cut off at a phone width');
  assert.equal(phone.columns, 1);
  assert.deepEqual(errors, []);
});

test('the page says when the library cannot be used, and why', linuxOnly, async (t) => {
  if (chromium().skip) return t.skip(chromium().skip);
  const missing = path.join(scratchFolder(), 'missing');
  const server = await startServe(['--library', missing, '--interval', '200']);
  t.after(() => server.stop());
  const browser = await openBrowser(t);
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await waitForRefreshes(page, 1);
  const problem = await page.$eval('#problem', (el) => ({ hidden: el.hidden, text: el.textContent }));
  assert.equal(problem.hidden, false);
  assert.equal(problem.text, `The monitoring library cannot be used: ${missing}: no such file or folder`);
  assert.equal(await page.$$eval('.reading', (rows) => rows.length), 0);
});
