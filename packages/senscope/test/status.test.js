'use strict';
// status(): the pass over devices and readings, the reading rules, device
// screening, call counts, and the document text it resolves with.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');

const r = (kind, index, label, value, extra = {}) => ({ kind, index, label, value, ...extra });

// Runs one pass per scenario in a fresh child; returns the documents, parsed
// journals and the inspection state after each pass.
function passes(scenarios, options = {}) {
  return inChild(async ({ inspect, stub }, scenarios) => {
    const { senscope } = inspect;
    stub.configure(scenarios[0]);
    const instance = new senscope();
    await instance.init(1);
    const out = [];
    for (const scenario of scenarios) {
      stub.configure(scenario);
      stub.reset();
      const text = await instance.status();
      const { calls } = stub.journal();
      const state = inspect.inspect(instance);
      out.push({ text, calls, excluded: state.excludedDevices, screened: state.devicesScreened });
    }
    return out;
  }, { args: scenarios, ...options });
}

async function documentOf(scenario) {
  return (await passes([scenario]))[0].text;
}

test('a two-device document, to the byte', async () => {
  const text = await documentOf({
    devices: [
      { name: 'Board A', readings: [
        r(1, 0, 'Temperature 1', 41.5),
        r(3, 1, 'CPU', 1180),
        r(4, 2, 'Vcore', 1.104),
        r(8, 3, 'Throttling', 0, { unit: 'Yes/No' }),
      ] },
      { name: 'Board B' },
    ],
  });
  assert.equal(text,
    '{"Board A":{"Fan CPU":1180.0,"Temperature 1":41.5,"Throttling":"No","Vcore":1.104},"Board B":null}');
});

test('fan readings: named by the label words, and they end their index', async () => {
  const [pass] = await passes([{
    devices: [{ name: 'D', readings: [
      r(3, 0, 'CPU', 1), r(5, 0, 'Hidden', 9), r(4, 0, 'Also hidden', 9),
      r(3, 1, 'System Fan #1', 2), r(3, 2, 'Pump 1', 3), r(3, 3, 'Rear Chassis', 4),
      r(3, 4, 'cpu', 5), r(3, 5, 'Case', 6), r(5, 5, 'Kept', 7), r(2, 6, 'CPU', 8),
    ] }],
  }]);
  assert.deepEqual(JSON.parse(pass.text), { D: {
    'Fan CPU': 1, 'Fan System Fan #1': 2, 'Fan Pump 1': 3, 'Fan Rear Chassis': 4,
    cpu: 5, Case: 6, Kept: 7, CPU: 8,
  } });
  const kindsAsked = (index) => pass.calls
    .filter((c) => c[0] === 'GetReading' && c[3] === index).map((c) => c[1]);
  assert.deepEqual(kindsAsked(0), [1, 2, 3]);
  assert.deepEqual(kindsAsked(4), [1, 2, 3, 4, 5, 6, 7, 8]);
});

test('kind 8: yes/no readings and dropped GPU fan names', async () => {
  const yesNo = (index, label, value) => r(8, index, label, value, { unit: 'Yes/No' });
  const text = await documentOf({
    devices: [{ name: 'D', readings: [
      yesNo(0, 'zero', 0), yesNo(1, 'negative zero', -0), yesNo(2, 'one', 1),
      yesNo(3, 'minus one', -1), yesNo(4, 'nan', NaN), yesNo(5, 'GPU Fan yes/no', 0),
      r(8, 6, 'GPU Fan', 10), r(8, 7, 'GPU Fan 2', 11), r(8, 8, 'GPU Fault', 12),
      r(8, 9, 'GPU F', 13), r(8, 10, 'GPU Temp', 14),
      r(8, 11, 'longer unit', 15, { unit: 'Yes/No!' }), r(8, 12, 'other unit', 16, { unit: 'V' }),
    ] }],
  });
  assert.deepEqual(JSON.parse(text), { D: {
    zero: 'No', 'negative zero': 'No', one: 'Yes', 'minus one': 'Yes', nan: 'Yes',
    'GPU Fan yes/no': 'No', 'GPU F': 13, 'GPU Temp': 14, 'longer unit': 15, 'other unit': 16,
  } });
});

test('which readings count, and which one wins a key', async () => {
  const text = await documentOf({
    devices: [
      { name: 'D', readings: [
        r(1, 0, 'not valid', 1, { valid: 0 }),
        r(1, 1, 'zero result', 2, { result: 0 }),
        r(1, 2, 'negative result', 3, { result: -1 }),
        r(1, 3, 'same label', 4), r(6, 3, 'same label', 5),
        r(2, 4, 'later index', 6), r(1, 5, 'later index', 7),
        // A nonzero result that leaves the record as the previous kind filled it.
        r(1, 6, 'reused', 8), r(2, 6, 'untouched', 0, { write: false }),
        // The record is cleared for each index: nothing is left to reuse here.
        r(2, 7, 'untouched', 0, { write: false }),
        r(1, 8, 'nan value', NaN), r(1, 9, 'infinite', -Infinity),
      ] },
      { name: 'Twin', readings: [r(1, 0, 'first twin', 1)] },
      { name: 'Twin', readings: [r(1, 0, 'second twin', 2)] },
    ],
  });
  assert.equal(text, '{"D":{"infinite":null,"later index":7.0,"nan value":null,' +
    '"negative result":3.0,"reused":8.0,"same label":5.0},"Twin":{"second twin":2.0}}');
});

test('texts are read within their areas and cleaned of invalid UTF-8', async () => {
  const fullLabel = Buffer.alloc(136, 'L');
  const fullName = Buffer.alloc(256, 'N');
  const text = await documentOf({
    devices: [
      { nameHex: fullName.toString('hex'), readings: [
        r(1, 0, undefined, 1, { raw: [{ offset: 328, hex: fullLabel.toString('hex') }] }),
      ] },
      { name: '', readings: [r(1, 0, Buffer.from([0x41, 0xb0, 0x42, 0xc2, 0xb0]), 2)] },
      { nameHex: Buffer.from('Bad\xff name', 'latin1').toString('hex') },
    ],
  });
  assert.equal(text, `{"":{"AB°":2.0},"Bad name":null,"${'N'.repeat(256)}":{"${'L'.repeat(136)}":1.0}}`);
});

test('a pass makes the expected calls for each device', async () => {
  const [pass] = await passes([{ devices: [{ name: 'A' }, { name: 'B', readings: [r(1, 0, 'x', 1)] }] }]);
  const calls = pass.calls;
  const count = (name, device) => calls.filter((c) => c[0] === name && (device === undefined || c[1] === device)).length;
  const readingsOf = (device) => calls.filter((c) => c[0] === 'GetReading' && c[2] === device);
  assert.equal(count('GetDeviceCount'), 1);
  assert.equal(calls[0][0], 'GetDeviceCount');
  for (const device of [0, 1]) {
    assert.equal(count('RefreshDevice', device), 1);
    assert.deepEqual(calls.filter((c) => c[0] === 'GetDeviceName' && c[1] === device), [['GetDeviceName', device, 256]]);
    const readings = readingsOf(device);
    assert.equal(readings.length, 4096);
    // Index-major, kinds 1 to 8 within an index.
    assert.deepEqual(readings.slice(0, 9).map((c) => [c[1], c[3]]),
      [[1, 0], [2, 0], [3, 0], [4, 0], [5, 0], [6, 0], [7, 0], [8, 0], [1, 1]]);
    assert.deepEqual(readings[4095].slice(1), [8, device, 511]);
    const refreshAt = calls.findIndex((c) => c[0] === 'RefreshDevice' && c[1] === device);
    const nameAt = calls.findIndex((c) => c[0] === 'GetDeviceName' && c[1] === device);
    assert.ok(refreshAt < nameAt && nameAt < calls.indexOf(readings[0]));
  }
  assert.equal(pass.text, '{"A":null,"B":{"x":1.0}}');
});

test('screening: prefixed devices are read once, then skipped without a call', async () => {
  const devices = [
    { name: 'Board', readings: [r(1, 0, 't', 1)] },
    { name: 'Disk S.M.A.R.T.: 0', readings: [r(1, 0, 't', 2)] },
    { name: 'S.M.A.R.T.: Disk 0', readings: [r(1, 0, 't', 3)] },
    { name: 'Drive: C', readings: [r(1, 0, 't', 4)] },
    { name: 'Corsair Commander CORE XT' },
    { name: 'drive: lower case' },
  ];
  const [first, second, third] = await passes([{ devices }, { devices }, {
    devices: [...devices.slice(0, 2), { name: 'Drive: moved here' }, ...devices.slice(3), { name: 'S.M.A.R.T.: new' }],
  }]);
  assert.deepEqual(JSON.parse(first.text), {
    Board: { t: 1 }, 'Disk S.M.A.R.T.: 0': { t: 2 }, 'S.M.A.R.T.: Disk 0': { t: 3 },
    'Drive: C': { t: 4 }, 'Corsair Commander CORE XT': null, 'drive: lower case': null,
  });
  assert.deepEqual(first.excluded, [2, 3, 4]);
  assert.equal(first.screened, true);
  const expectedLater = { Board: { t: 1 }, 'Disk S.M.A.R.T.: 0': { t: 2 }, 'drive: lower case': null };
  assert.deepEqual(JSON.parse(second.text), expectedLater);
  for (const pass of [second, third]) {
    assert.deepEqual(pass.calls.filter((c) => c[0] !== 'GetDeviceCount' && [2, 3, 4].includes(c[c[0] === 'GetReading' ? 2 : 1])), []);
  }
  // Screening is over: a new prefixed device at a new index is not excluded.
  assert.deepEqual(JSON.parse(third.text), { ...expectedLater, 'S.M.A.R.T.: new': null });
  assert.deepEqual(third.excluded, [2, 3, 4]);
});

test('no devices gives null, and that empty pass still ends screening', async () => {
  const passesRun = await passes([
    { deviceCount: 0 },
    { deviceCount: -3, devices: [{ name: 'S.M.A.R.T.: x' }] },
    { devices: [{ name: 'S.M.A.R.T.: x' }] },
    { devices: [{ name: 'S.M.A.R.T.: x' }] },
  ]);
  assert.deepEqual(passesRun.map((p) => p.text), ['null', 'null', '{"S.M.A.R.T.: x":null}', '{"S.M.A.R.T.: x":null}']);
  assert.deepEqual(passesRun.map((p) => p.screened), [true, true, true, true]);
  assert.deepEqual(passesRun[3].excluded, []);
  assert.deepEqual(passesRun[1].calls, [['GetDeviceCount']]);
});

test('every device excluded gives null', async () => {
  const devices = [{ name: 'Drive: A', readings: [r(1, 0, 't', 1)] }, { name: 'Drive: B' }];
  const [first, second] = await passes([{ devices }, { devices }]);
  assert.equal(first.text, '{"Drive: A":{"t":1.0},"Drive: B":null}');
  assert.equal(second.text, 'null');
});

test('concurrent passes of one instance agree on documents and exclusions', async () => {
  const outcome = await inChild(async ({ inspect, stub }) => {
    const { senscope } = inspect;
    const devices = [];
    for (let i = 0; i < 6; i += 1) {
      devices.push({ name: i % 2 ? `Drive: ${i}` : `Board ${i}`, readings: [{ kind: 1, index: i, label: `t${i}`, value: i }] });
    }
    stub.configure({ devices, delayMicros: { GetReading: 5 } });
    const instance = new senscope();
    await instance.init(1);
    const concurrent = await Promise.all(Array.from({ length: 6 }, () => instance.status()));
    const after = await instance.status();
    const { overlaps } = stub.journal();
    return { concurrent, after, excluded: inspect.inspect(instance).excludedDevices, overlaps };
  }, { env: { UV_THREADPOOL_SIZE: '4' } });
  const full = {
    'Board 0': { t0: 0 }, 'Drive: 1': { t1: 1 }, 'Board 2': { t2: 2 },
    'Drive: 3': { t3: 3 }, 'Board 4': { t4: 4 }, 'Drive: 5': { t5: 5 },
  };
  const screened = '{"Board 0":{"t0":0.0},"Board 2":{"t2":2.0},"Board 4":{"t4":4.0}}';
  // Passes that overlap the first one may still see some of the devices it
  // excludes; whatever a document holds is whole and right.
  for (const text of outcome.concurrent) {
    const document = JSON.parse(text);
    for (const name of ['Board 0', 'Board 2', 'Board 4']) assert.ok(name in document, text);
    for (const [name, readings] of Object.entries(document)) assert.deepEqual(readings, full[name], text);
  }
  assert.equal(outcome.after, screened);
  assert.deepEqual(outcome.excluded, [1, 3, 5]);
  assert.equal(outcome.overlaps, 0);
});
