'use strict';
// senscope serve: the exposition text of a fixed document, /status.json,
// one refresh for all readers, bad requests, the failed-init case and its
// recovery, and the end on SIGTERM with scrapes in flight (hostile and late
// cases are in serve-robustness.test.js).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { startServe, request, rawExchange, eventually, scenarioFile, endedBy } = require('./support/serve');
const { linuxLibraryDir, linuxOnly, scratchFolder, copyTree } = require('./support/linux');
const { variantDir, libraryFile } = require('./support/paths');

const noSignals = process.platform === 'win32'
  ? { skip: 'Windows has no SIGTERM or SIGINT to send: child.kill() ends the process at once' }
  : {};

// The scrape's own duration is the one figure that changes between scrapes.
const withoutScrapeTime = (text) => text.replace(/^(senscope_scrape_duration_seconds) \S+$/m, '$1 <t>')
  .replace(/^(senscope_pass_duration_seconds) \S+$/m, '$1 <t>')
  .replace(/^(senscope_last_pass_age_seconds) \S+$/m, '$1 <t>');

const EXPECTED_METRICS = `# HELP senscope_up Whether the monitoring library is open and the last status pass succeeded.
# TYPE senscope_up gauge
senscope_up 1
# HELP senscope_pass_duration_seconds How long the last status pass took.
# TYPE senscope_pass_duration_seconds gauge
senscope_pass_duration_seconds <t>
# HELP senscope_device_up Whether a device is in the last pass: 0 for one seen earlier and missing now.
# TYPE senscope_device_up gauge
senscope_device_up{device="Battery \\"main\\" C:\\\\pack\\nsecond line"} 1
senscope_device_up{device="Board A"} 1
senscope_device_up{device="Empty device"} 1
# HELP senscope_battery_charge_level_ratio Charge Level of a battery.
# TYPE senscope_battery_charge_level_ratio gauge
senscope_battery_charge_level_ratio{device="\\"main\\" C:\\\\pack\\nsecond line"} 0.87
# HELP senscope_battery_charging Charging of a battery: 1 for Yes, 0 for No.
# TYPE senscope_battery_charging gauge
senscope_battery_charging{device="\\"main\\" C:\\\\pack\\nsecond line"} 1
# HELP senscope_battery_remaining_energy_joules Remaining Energy of a battery.
# TYPE senscope_battery_remaining_energy_joules gauge
senscope_battery_remaining_energy_joules{device="\\"main\\" C:\\\\pack\\nsecond line"} 162000
# HELP senscope_temperature_celsius Temperature in degrees Celsius.
# TYPE senscope_temperature_celsius gauge
senscope_temperature_celsius{device="Board A",sensor="CPU Temperature"} 41.5
senscope_temperature_celsius{device="Board A",sensor="Temperature 3"} NaN
# HELP senscope_voltage_volts Voltage in volts.
# TYPE senscope_voltage_volts gauge
senscope_voltage_volts{device="Board A",sensor="Vcore Voltage"} 1.104
# HELP senscope_current_amperes Current in amperes.
# TYPE senscope_current_amperes gauge
senscope_current_amperes{device="Board A",sensor="12V Current"} 1.5
# HELP senscope_power_watts Power in watts.
# TYPE senscope_power_watts gauge
senscope_power_watts{device="Board A",sensor="Package Power"} 65.25
# HELP senscope_fan_rpm Fan speed in revolutions per minute.
# TYPE senscope_fan_rpm gauge
senscope_fan_rpm{device="Board A",sensor="Fan CPU"} 1180
senscope_fan_rpm{device="Board A",sensor="Rear Fan"} 900
# HELP senscope_clock_hertz Clock frequency in hertz (the library reports MHz).
# TYPE senscope_clock_hertz gauge
senscope_clock_hertz{device="Board A",sensor="Core 0 Clock"} 3100000000
# HELP senscope_load_ratio Load as a ratio from 0 to 1 (the library reports percent).
# TYPE senscope_load_ratio gauge
senscope_load_ratio{device="Board A",sensor="Total Load"} 0.125
# HELP senscope_busy_ratio Share of the time a device was busy, from 0 to 1 (the library reports percent).
# TYPE senscope_busy_ratio gauge
senscope_busy_ratio{device="Board A",sensor="Busy"} 0.5
# HELP senscope_level_ratio Fill or charge level as a ratio from 0 to 1 (the library reports percent).
# TYPE senscope_level_ratio gauge
senscope_level_ratio{device="Battery \\"main\\" C:\\\\pack\\nsecond line",sensor="Charge Level"} 0.87
# HELP senscope_rate_bytes_per_second Transfer rate in bytes per second (the library reports MB/s of 10^6 bytes).
# TYPE senscope_rate_bytes_per_second gauge
senscope_rate_bytes_per_second{device="Board A",sensor="Read Rate"} 2500000
# HELP senscope_memory_bytes Memory size in bytes (the library reports GiB).
# TYPE senscope_memory_bytes gauge
senscope_memory_bytes{device="Board A",sensor="Used Memory"} 1610612736
# HELP senscope_swap_bytes Swap size in bytes (the library reports GiB).
# TYPE senscope_swap_bytes gauge
senscope_swap_bytes{device="Battery \\"main\\" C:\\\\pack\\nsecond line",sensor="Total Swap"} 2147483648
# HELP senscope_energy_joules Energy in joules (the library reports watt-hours).
# TYPE senscope_energy_joules gauge
senscope_energy_joules{device="Battery \\"main\\" C:\\\\pack\\nsecond line",sensor="Remaining Energy"} 162000
# HELP senscope_flag A yes/no reading (alarms, faults, online, charging): 1 for Yes, 0 for No.
# TYPE senscope_flag gauge
senscope_flag{device="Battery \\"main\\" C:\\\\pack\\nsecond line",sensor="Charging"} 1
senscope_flag{device="Board A",sensor="Throttling"} 0
# HELP senscope_value A reading whose quantity its label does not tell, as the library reports it.
# TYPE senscope_value gauge
senscope_value{device="Battery \\"main\\" C:\\\\pack\\nsecond line",sensor="CPU"} -0.25
# HELP senscope_last_pass_age_seconds Seconds since the last completed status pass, whose readings these are, ended.
# TYPE senscope_last_pass_age_seconds gauge
senscope_last_pass_age_seconds <t>
# HELP senscope_scrape_duration_seconds How long this scrape took to format.
# TYPE senscope_scrape_duration_seconds gauge
senscope_scrape_duration_seconds <t>
`;

test('the stand-in document as /metrics, /status.json and HEAD', async (t) => {
  const server = await startServe();
  t.after(() => server.stop());
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/, 'default host, and the URL as the first line');

  const metrics = await request(`${server.url}metrics`);
  assert.equal(metrics.status, 200);
  assert.equal(metrics.headers['content-type'], 'text/plain; version=0.0.4; charset=utf-8');
  assert.equal(withoutScrapeTime(metrics.body), EXPECTED_METRICS);
  assert.match(metrics.body, /^senscope_scrape_duration_seconds \d+(\.\d+)?(e-\d+)?$/m);

  const status = await request(`${server.url}status.json?any=query`);
  assert.equal(status.status, 200);
  assert.equal(status.headers['content-type'], 'application/json; charset=utf-8');
  assert.equal(status.body, '{"Battery \\"main\\" C:\\\\pack\\nsecond line":{"CPU":-0.25,"Charge Level":87.0,' +
    '"Charging":"Yes","Remaining Energy":45.0,"Total Swap":2.0},"Board A":{"12V Current":1.5,"Busy":50.0,' +
    '"CPU Temperature":41.5,"Core 0 Clock":3100.0,"Fan CPU":1180.0,"Package Power":65.25,"Read Rate":2.5,' +
    '"Rear Fan":900.0,"Temperature 3":null,"Throttling":"No","Total Load":12.5,"Used Memory":1.5,' +
    '"Vcore Voltage":1.104},"Empty device":null}', 'the document exactly as the addon wrote it');

  for (const route of ['/metrics', '/status.json', '/']) {
    const head = await request(`${server.url.slice(0, -1)}${route}`, { method: 'HEAD' });
    assert.equal(head.status, 200, route);
    assert.equal(head.body, '', `${route}: HEAD has no body`);
    assert.ok(Number(head.headers['content-length']) > 0, `${route}: HEAD gives the length of GET`);
  }
});

test('one status pass per interval, however many readers', async (t) => {
  const server = await startServe(['--interval', '400']);
  t.after(() => server.stop());
  const passOf = async () => Number((await request(`${server.url}status.json`)).headers['x-senscope-pass']);
  const first = await passOf();
  const started = Date.now();
  const statuses = [];
  // 20 readers asking as fast as they get answers, for about two seconds.
  await Promise.all(Array.from({ length: 20 }, async () => {
    while (Date.now() - started < 2000) statuses.push((await request(`${server.url}metrics`)).status);
  }));
  const passes = (await passOf()) - first;
  const elapsed = Date.now() - started;
  assert.ok(statuses.length > 40 && statuses.every((status) => status === 200), `${statuses.length} scrapes`);
  assert.ok(passes <= Math.ceil(elapsed / 400) + 1, `${passes} passes in ${elapsed} ms for ${statuses.length} scrapes`);
  assert.ok(passes >= 1, 'the passes went on');
});

test('bad requests get 404, 405, 400 or 431, nothing outside the page, and the server carries on', async (t) => {
  const server = await startServe();
  t.after(() => server.stop());
  const raw = (requestLine, headers = '') => rawExchange(server.port,
    [`${requestLine}\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`]);
  const cases = [
    ['POST /metrics HTTP/1.1', 405],
    ['PUT / HTTP/1.1', 405],
    ['DELETE /status.json HTTP/1.1', 405],
    ['OPTIONS /metrics HTTP/1.1', 405],
    // Bun's parser refuses the asterisk form itself, with a 400.
    ['OPTIONS * HTTP/1.1', [405, 400]],
    ['PATCH /assets/page.js HTTP/1.1', 405],
    ['GET /nothing HTTP/1.1', 404],
    ['GET /metrics/ HTTP/1.1', 404],
    ['GET /../../../../etc/passwd HTTP/1.1', 404],
    ['GET /assets/../../package.json HTTP/1.1', 404],
    ['GET /assets/%2e%2e/%2e%2e/package.json HTTP/1.1', 404],
    ['GET /%2e%2e/%2e%2e/%2e%2e/etc/passwd HTTP/1.1', 404],
    ['GET //etc/passwd HTTP/1.1', 404],
    ['GET /assets//page.js HTTP/1.1', 404],
    ['GET /assets/page.js%00.html HTTP/1.1', 404],
    ['GET /assets/..%5c..%5cpackage.json HTTP/1.1', 404],
    ['GET /assets/ HTTP/1.1', 404],
    ['GET http://127.0.0.1/../etc/passwd HTTP/1.1', 404],
    ['GET /metrics HTTP/1.1', 431, `X-Long: ${'a'.repeat(16 * 1024)}\r\n`],
    ['GET /metrics HTTP/1.1', 431, Array.from({ length: 400 }, (_, i) => `X-H${i}: ${'b'.repeat(30)}\r\n`).join('')],
    ['GET /' + 'a'.repeat(10000) + ' HTTP/1.1', [431, 414]],
    ['GARBAGE', 400],
    ['GET /metrics HTTP/9.9', 400],
    ['GET /metrics HTTP/1.1', 400, 'Content-Length: -5\r\n'],
  ];
  for (const [line, expected, headers] of cases) {
    const answer = await raw(line, headers);
    const status = Number((answer.match(/^HTTP\/1\.[01] (\d{3})/) || [])[1]);
    assert.ok([].concat(expected).includes(status), `${line}: ${answer.slice(0, 80)}`);
    assert.doesNotMatch(answer, /root:|"name": "senscope"/, `${line}: no file outside the page`);
    if (status === 405) assert.match(answer, /\r\nAllow: GET, HEAD\r\n/i, line);
  }
  // Bytes of no protocol at all, the same ones on every run.
  let seed = 20;
  const random = () => { seed = (seed * 1103515245 + 12345) % 2 ** 31; return seed / 2 ** 31; };
  for (let i = 0; i < 30; i++) {
    const junk = Buffer.from(Array.from({ length: 1 + Math.floor(random() * 600) }, () => Math.floor(random() * 256)));
    await rawExchange(server.port, [i % 2 ? Buffer.concat([Buffer.from('GET /metrics HTTP/1.1\r\n'), junk]) : junk],
      { waitMs: 2000 });
  }
  const alive = await request(`${server.url}metrics`);
  assert.equal(alive.status, 200, 'still serving after the table');
});

test('slow senders are cut off at the header time limit', async (t) => {
  const server = await startServe();
  t.after(() => server.stop());
  const started = Date.now();
  // One header byte every 400 ms, for up to 40 s: far beyond the limit.
  const chunks = ['GET /metrics HTTP/1.1\r\nHost: x\r\n', ...'X-Slow: trickling-in-slowly-forever'.repeat(3)];
  const [answer] = await Promise.all([
    rawExchange(server.port, chunks, { gapMs: 400, waitMs: 40000 }),
    eventually(async () => (await request(`${server.url}metrics`)).status === 200, { what: 'other clients served meanwhile' }),
  ]);
  const elapsed = Date.now() - started;
  assert.match(answer, /^HTTP\/1\.1 408|^$/, 'a 408 or a closed connection');
  assert.ok(elapsed < 30000, `cut off after ${elapsed} ms`);
  assert.equal((await request(`${server.url}metrics`)).status, 200);
});

test('a library that cannot be used: senscope_up 0 with the reason, 503, and a retry every interval', async (t) => {
  const dir = scratchFolder();
  const notALibrary = path.join(dir, 'notes.txt');
  fs.writeFileSync(notALibrary, 'not a library\n');
  const refused = path.join(dir, 'refused.json');
  fs.writeFileSync(refused, JSON.stringify({ open: 1 }));
  const cases = [
    { args: ['--library', path.join(dir, 'missing')], reason: `${path.join(dir, 'missing')}: no such file or folder` },
    // (Windows is told no more than that the library could not be used.)
    { args: ['--library', notALibrary],
      reason: process.platform === 'win32' ? `cannot use the monitoring library ${notALibrary}` : 'not a shared object' },
    { args: [], scenario: refused, reason: 'open failed' },
    ...(process.platform === 'win32' ? [] : [
      { args: ['--library', variantDir('no871')], reason: 'missing entries: ordinal_871 (GetReading)' }]),
  ];
  for (const { args, scenario = scenarioFile, reason } of cases) {
    const server = await startServe(args, { scenario });
    try {
      const metrics = await request(`${server.url}metrics`);
      assert.equal(metrics.status, 200, args.join(' '));
      assert.match(metrics.body, /^senscope_up 0$/m, args.join(' '));
      const info = metrics.body.match(/^senscope_error_info\{reason="(.*)"\} 1$/m);
      assert.ok(info && info[1].includes(reason.replace(/\\/g, '\\\\')), `${args.join(' ')}: ${metrics.body}`);
      assert.doesNotMatch(metrics.body, /senscope_temperature/);
      const status = await request(`${server.url}status.json`);
      assert.equal(status.status, 503);
      assert.ok(JSON.parse(status.body).error.includes(reason), status.body);
      assert.equal((await request(server.url)).status, 200, 'the page is served all the same');
    } finally {
      await server.stop();
    }
  }

  // A file under another name that is no library: each retry tries it again,
  // the reason unchanged.
  const staged = await startServe(['--library', notALibrary, '--interval', '20']);
  await eventually(async () => Number((await request(`${staged.url}metrics`)).headers['content-length']) > 0);
  try {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const retried = (await request(`${staged.url}metrics`)).body;
    assert.match(retried, process.platform === 'win32' ? /cannot use the monitoring library/ : /not a shared object/);
  } finally {
    await staged.stop();
  }
  assert.doesNotMatch(staged.output().stderr, /MaxListeners/);

  // A library that turns up later is opened at a retry, found by the relative
  // path given, from where the command started.
  const started = scratchFolder();
  const later = path.join(started, 'later');
  fs.mkdirSync(later);
  const server = await startServe(['--library', 'later', '--interval', '100'], { cwd: started });
  t.after(() => server.stop());
  assert.match((await request(`${server.url}metrics`)).body, /^senscope_up 0$/m);
  fs.mkdirSync(path.join(later, 'lib'));
  fs.copyFileSync(path.join(variantDir('full'), 'lib', libraryFile), path.join(later, 'lib', libraryFile));
  const recovered = await eventually(async () => {
    const { body } = await request(`${server.url}metrics`);
    return /^senscope_up 1$/m.test(body) && body;
  }, { what: 'senscope_up 1 after the library appeared' });
  assert.match(recovered, /^senscope_temperature_celsius\{device="Board A",sensor="CPU Temperature"\} 41\.5$/m);
  assert.doesNotMatch(recovered, /senscope_error_info/);
  assert.equal((await request(`${server.url}status.json`)).status, 200);
});

test('the Linux library: every reading in a family of its quantity; a sensor that vanished is absent', linuxOnly,
  async (t) => {
    const tree = copyTree('linux-machine');
    const server = await startServe(['--library', linuxLibraryDir, '--interval', '100'],
      { scenario: null, env: { SENSCOPE_ROOT: tree } });
    t.after(() => server.stop());
    const { body } = await request(`${server.url}metrics`);
    assert.doesNotMatch(body, /^senscope_value\{/m, 'no reading of our library lacks a quantity');
    const sample = (name, device, sensor) => new RegExp(`^${name}\\{device="${device}",sensor="${sensor}"\\} (\\S+)$`, 'm');
    for (const [name, device, sensor, value] of [
      ['senscope_temperature_celsius', 'nct6775', 'SYSTIN Temperature', '45'],
      ['senscope_fan_rpm', 'nct6775', 'Fan CPU', '1180'],
      ['senscope_voltage_volts', 'nct6775', 'Vcore Voltage', '1.104'],
      ['senscope_flag', 'nct6775', 'Vcore Voltage Alarm', '1'],
      ['senscope_memory_bytes', 'Memory', 'Total Memory', String(16 * 2 ** 30)],
      ['senscope_load_ratio', 'Memory', 'Memory Load', '0.75'],
      ['senscope_level_ratio', 'Battery BAT0', 'Charge Level', '0.87'],
      ['senscope_energy_joules', 'Battery BAT0', 'Remaining Energy', '162000'],
      ['senscope_flag', 'Power Supply AC', 'Online', '1'],
    ]) {
      const found = body.match(sample(name, device, sensor));
      assert.equal(found && found[1], value, `${name} ${device} ${sensor}`);
    }
    const names = body.split('\n').filter((line) => line.startsWith('# TYPE ')).map((line) => line.split(' ')[2]);
    assert.equal(new Set(names).size, names.length, 'no family repeated');

    fs.rmSync(path.join(tree, 'sys', 'class', 'thermal', 'thermal_zone0', 'temp'));
    const later = await eventually(async () => {
      const text = (await request(`${server.url}metrics`)).body;
      return !/acpitz Temperature/.test(text) && text;
    }, { what: 'the thermal zone to leave /metrics' });
    assert.match(later, sample('senscope_temperature_celsius', 'nct6775', 'SYSTIN Temperature'));
  });

test('SIGTERM with scrapes in flight: each is answered, then the library is closed and the exit code is 0',
  noSignals, async () => {
    // A first pass that ends at least 800 ms after the start (500 ms before it,
    // 300 ms in it), so the first scrapes wait on it.
    const scenario = path.join(scratchFolder(), 'slow.json');
    const fixture = JSON.parse(fs.readFileSync(scenarioFile, 'utf8'));
    fixture.devices[0].readings[0].delayMicros = 300000;
    fs.writeFileSync(scenario, JSON.stringify(fixture));
    const server = await startServe([], { scenario });
    const scrapes = Array.from({ length: 10 }, () => request(`${server.url}metrics`).then((r) => ({ ...r, at: Date.now() })));
    await new Promise((resolve) => setTimeout(resolve, 200));
    const signalled = Date.now();
    const end = server.stop('SIGTERM');
    const answers = await Promise.all(scrapes);
    for (const answer of answers) {
      assert.equal(answer.status, 200);
      assert.match(answer.body, /^senscope_up 1$/m);
      assert.ok(answer.at >= signalled, 'answered after the signal: it was in flight');
    }
    assert.deepEqual(await end, endedBy('SIGTERM'));
    await assert.rejects(request(`${server.url}metrics`), /ECONNREFUSED|ECONNRESET/, 'no longer listening');
    assert.equal(server.output().stderr, '');
  });

test('SIGINT ends it with 0, closing idle keep-alive connections', noSignals, async () => {
  const server = await startServe();
  const agent = new (require('http').Agent)({ keepAlive: true });
  assert.equal((await request(`${server.url}metrics`, { agent })).status, 200);
  const started = Date.now();
  assert.deepEqual(await server.stop('SIGINT'), endedBy('SIGINT'));
  assert.ok(Date.now() - started < 10000, 'an idle connection does not hold it up');
  agent.destroy();
});

test('the command line: a port in use exits 1, bad options exit 2', async (t) => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
  t.after(() => blocker.close());
  const { spawnSync } = require('child_process');
  const { cliScript } = require('./support/linux');
  const run = (args) => spawnSync(process.execPath, [cliScript, ...args], { encoding: 'utf8', timeout: 60000 });
  const inUse = run(['serve', '--port', String(blocker.address().port), '--library', variantDir('full')]);
  assert.equal(inUse.status, 1, inUse.stderr);
  assert.equal(inUse.stdout, '');
  assert.match(inUse.stderr, /^senscope: cannot listen on 127\.0\.0\.1 port \d+ \(EADDRINUSE\)\n$/);
  for (const args of [['serve', '--port', '65536'], ['serve', '--port=-1'], ['serve', '--port', 'http'],
    ['serve', '--host', ''], ['serve', '--json'], ['status', '--port', '1'], ['watch', '--host', '::1'],
    ['serve', '--allow-host', 'http://box.lan'], ['serve', '--allow-host', 'box.lan:8597'], ['serve', '--allow-host', ''],
    ['status', '--allow-host', 'box.lan']]) {
    const { status, stderr } = run(args);
    assert.equal(status, 2, `${args.join(' ')}: ${stderr}`);
    assert.match(stderr, /^senscope: .+\nRun "senscope --help" for the commands and options\.\n$/, args.join(' '));
  }
});

test('the shipped chart library is the one of the uplot dependency', (t) => {
  let dist;
  try {
    dist = path.join(path.dirname(require.resolve('uplot/package.json')), 'dist');
  } catch {
    t.skip('the uplot development dependency is not installed');
    return;
  }
  const vendor = path.join(__dirname, '..', 'cli', 'serve', 'page', 'vendor');
  for (const file of ['uPlot.iife.min.js', 'uPlot.min.css']) {
    assert.ok(fs.readFileSync(path.join(vendor, file)).equals(fs.readFileSync(path.join(dist, file))), file);
  }
});

test('the quantity of a label: its last word, numbers after it passed over', () => {
  const { quantityOf, baseValue } = require('../cli/serve/page/quantities');
  const cases = [
    ['Temperature 2', 38.5, 'senscope_temperature_celsius', 38.5],
    ['Fan #1', 900, 'senscope_fan_rpm', 900],
    ['CPU Fan', 1200, 'senscope_fan_rpm', 1200],
    ['Fan System Fan #1', 700, 'senscope_fan_rpm', 700],
    ['GPU Memory Clock', 7000, 'senscope_clock_hertz', 7e9],
    ['Memory Load', 75, 'senscope_load_ratio', 0.75],
    ['Used Memory', 12, 'senscope_memory_bytes', 12 * 2 ** 30],
    ['Charge Level', 87, 'senscope_level_ratio', 0.87],
    ['Receive Rate', 0.5, 'senscope_rate_bytes_per_second', 5e5],
    ['Bytes Received', 4e6, 'senscope_bytes_total', 4e6],
    ['Bytes Written', 2048000, 'senscope_bytes_total', 2048000],
    ['Core 0 Busy Time', 9.5, 'senscope_time_seconds_total', 9.5],
    ['Total Time', 100.5, 'senscope_time_seconds_total', 100.5],
    ['Full Charge Energy', 50, 'senscope_energy_joules', 180000],
    ['Remaining Charge', 2.5, 'senscope_charge_coulombs', 9000],
    ['Vcore Voltage Alarm', 'Yes', 'senscope_flag', 1],
    ['Online', 'No', 'senscope_flag', 0],
    ['Vcore Voltage Alarm', 1, 'senscope_value', 1],
    ['CPU', 41, 'senscope_value', 41],
    ['SYSTIN Temperature Crit', 95, 'senscope_temperature_celsius', 95],
    ['Vcore Voltage Min Hyst', 1.5, 'senscope_voltage_volts', 1.5],
    ['Fan CPU Min', 600, 'senscope_fan_rpm', 600],
    ['5 Minute Load Average', 0.58, 'senscope_load_average', 0.58],
    ['Uptime', 2, 'senscope_duration_seconds', 7200],
    ['Time to Empty', 3, 'senscope_duration_seconds', 10800],
    ['Health', 90, 'senscope_health_ratio', 0.9],
    ['Cycle Count', 123, 'senscope_count', 123],
    ['Free Space', 1.5, 'senscope_space_bytes', 1.5e9],
    ['CPU Quota', 1.5, 'senscope_cpu_quota_cores', 1.5],
    ['Memory Limit', 0.25, 'senscope_memory_limit_bytes', 2 ** 28],
    ['Charge Level Low Alarm', 'No', 'senscope_flag', 0],
    ['Temperature 3', null, 'senscope_temperature_celsius', null],
    ['', 2, 'senscope_value', 2],
    ['12', 3, 'senscope_value', 3],
  ];
  for (const [label, value, metric, base] of cases) {
    const quantity = quantityOf(label, value);
    assert.deepEqual([quantity.metric, baseValue(quantity, value)], [metric, base], `${label} = ${value}`);
  }
});

test('the page shows byte totals in the unit that suits them, times in seconds', () => {
  const { quantityOf, shownValue } = require('../cli/serve/page/quantities');
  for (const [label, value, shown] of [
    ['Bytes Sent', 0, ['0', 'B']], ['Bytes Sent', 999, ['999', 'B']], ['Bytes Written', 2048000, ['2.05', 'MB']],
    ['Bytes Received', 8e9 + 500, ['8.00', 'GB']], ['Bytes Read', 4.5e13, ['45.00', 'TB']],
    ['Core 0 Busy Time', 9.5, ['9.50', 's']], ['Bytes Read', null, ['n/a', 'B']],
  ]) {
    assert.deepEqual(shownValue(quantityOf(label, value), value), shown, `${label} = ${value}`);
  }
});

test('totals are counters in families of their own; the rest stay gauges', () => {
  const { renderMetrics } = require('../cli/serve/exposition');
  const text = renderMetrics({ up: true, doc: {
    'Network eth0': { 'Bytes Received': 4e6, 'Bytes Sent': 7e5, 'Receive Rate': 0.5 },
    CPU: { 'Core 0 Busy Time': 9.5, 'Total Load': 40 },
  } });
  const familyOf = (name) => {
    const match = new RegExp(`^# TYPE ${name} (\\w+)\n((?:${name}\\{.*\n)*)`, 'm').exec(text);
    return match && { type: match[1], samples: match[2] };
  };
  assert.deepEqual(familyOf('senscope_bytes_total'), { type: 'counter', samples:
    'senscope_bytes_total{device="Network eth0",sensor="Bytes Received"} 4000000\n' +
    'senscope_bytes_total{device="Network eth0",sensor="Bytes Sent"} 700000\n' });
  assert.deepEqual(familyOf('senscope_time_seconds_total'), { type: 'counter', samples:
    'senscope_time_seconds_total{device="CPU",sensor="Core 0 Busy Time"} 9.5\n' });
  assert.equal(familyOf('senscope_rate_bytes_per_second').type, 'gauge');
  assert.equal(familyOf('senscope_load_ratio').type, 'gauge');
});
