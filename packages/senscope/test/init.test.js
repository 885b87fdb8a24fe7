'use strict';
// init(flags): argument conversion, loading and binding the stand-in
// library, the close-then-open sequence, and deInit against a real library.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');
const { inspectAddon } = require('./support/paths');

const READING = { kind: 1, index: 0, value: 1.5, label: 'T' };
const DEVICES = [{ name: 'A', readings: [READING] }, { name: 'B', readings: [READING] }];
const DOCUMENT = '{"A":{"T":1.5},"B":{"T":1.5}}';

test('init without a number throws a TypeError synchronously and keeps the flags', () => {
  const { senscope, inspect } = require(inspectAddon);
  const instance = new senscope();
  for (const args of [[], [undefined], ['5'], [true], [5n], [null], [{}], [new Number(5)]]) {
    let returned;
    assert.throws(() => { returned = instance.init(...args); },
      { name: 'TypeError', message: 'A number was expected' });
    assert.equal(returned, undefined);
  }
  assert.equal(inspect(instance).openFlags, 0x80040);
});

test('init with no library present resolves false, and status stays pending', async () => {
  const outcome = await inChild(async ({ senscope, settledWithin }) => {
    const instance = new senscope();
    const inited = await instance.init(0);
    const status = await settledWithin(instance.status(), 300);
    return { inited, isInited: instance.isInited(), status };
  }, { variant: 'none' });
  assert.deepEqual(outcome, { inited: false, isInited: false, status: 'pending' });
});

test('init closes then opens with the flags, and deInit closes once', async () => {
  const outcome = await inChild(async ({ senscope, stub, until, sleep }) => {
    stub.configure({ open: 0 });
    const instance = new senscope();
    const steps = {};
    const closes = () => stub.calls().filter((call) => call[0] === 'CloseMonitor').length;
    steps.inited = await instance.init(5);
    steps.isInited = instance.isInited();
    steps.afterInit = stub.calls();
    steps.deInit = instance.deInit();
    steps.isInitedAfterDeInit = instance.isInited();
    await until(() => closes() === 2);
    steps.afterDeInit = stub.calls();
    steps.secondDeInit = instance.deInit();
    await sleep(100);
    steps.afterSecondDeInit = stub.calls();
    stub.reset();
    steps.reinit = await instance.init(7);
    steps.afterReinit = stub.calls();
    return steps;
  });
  assert.deepEqual(outcome, {
    inited: true,
    isInited: true,
    afterInit: [['CloseMonitor'], ['OpenMonitor', 5]],
    deInit: true,
    isInitedAfterDeInit: false,
    afterDeInit: [['CloseMonitor'], ['OpenMonitor', 5], ['CloseMonitor']],
    secondDeInit: true,
    afterSecondDeInit: [['CloseMonitor'], ['OpenMonitor', 5], ['CloseMonitor']],
    reinit: true,
    afterReinit: [['CloseMonitor'], ['OpenMonitor', 7]],
  });
});

test('deInit followed by init gives close, close, open', async () => {
  const calls = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    await instance.init(1);
    stub.reset();
    instance.deInit();
    await instance.init(2);
    return stub.calls();
  });
  assert.deepEqual(calls, [['CloseMonitor'], ['CloseMonitor'], ['OpenMonitor', 2]]);
});

test('flags go through the host uint32 conversion', async () => {
  const opened = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    for (const flags of [-1, 2.9, 2 ** 32 + 3, NaN, 0x80040]) await instance.init(flags);
    return stub.calls().filter((call) => call[0] === 'OpenMonitor').map((call) => call[1]);
  });
  assert.deepEqual(opened, [4294967295, 2, 3, 0, 0x80040]);
});

test('an open that fails resolves false and clears an earlier success', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({ open: 0 });
    const instance = new senscope();
    const first = await instance.init(1);
    stub.configure({ open: 1 });
    const second = await instance.init(1);
    const isInited = instance.isInited();
    stub.configure({ open: 0 });
    const third = await instance.init(1);
    return { first, second, isInited, third };
  });
  assert.deepEqual(outcome, { first: true, second: false, isInited: false, third: true });
});

test('a library lacking an entry point', async (t) => {
  const cases = [
    { name: 'lacking a required one resolves false without close or open', variant: 'no871',
      expected: { inited: false, calls: [] } },
    { name: 'lacking only the details entry still resolves true', variant: 'no945',
      expected: { inited: true, calls: [['CloseMonitor'], ['OpenMonitor', 3]] } },
  ];
  for (const { name, variant, expected } of cases) {
    await t.test(name, async () => {
      const outcome = await inChild(async ({ senscope, stub }) => {
        stub.configure({});
        const instance = new senscope();
        return { inited: await instance.init(3), calls: stub.calls() };
      }, { variant });
      assert.deepEqual(outcome, expected);
    });
  }
});

// The library stays open while any instance whose init opened it has not
// let it go; each init still closes and reopens it under the others, which
// go on reading it.
test('instances share the library: it closes when the last of them lets it go', async () => {
  const outcome = await inChild(async ({ senscope, stub, until, sleep }, { device }) => {
    stub.configure({ devices: [device] });
    const first = new senscope();
    const second = new senscope();
    const steps = {};
    await first.init(1);
    steps.secondBefore = second.isInited();
    await second.init(2);
    stub.reset();
    first.deInit();
    await sleep(100);
    steps.afterFirstDeInit = { first: first.isInited(), second: second.isInited(), calls: stub.calls() };
    steps.secondReads = await second.status();
    stub.reset();
    await first.init(3);
    steps.afterReinit = { second: second.isInited(), calls: stub.calls(), reads: await second.status() };
    stub.reset();
    second.deInit();
    await sleep(100);
    steps.afterSecondDeInit = stub.calls();
    first.deInit();
    await until(() => stub.calls().length > 0);
    steps.afterLastDeInit = stub.calls();
    steps.closedCalls = stub.journal().closedCalls;
    steps.open = stub.journal().open;
    return steps;
  }, { args: { device: { name: 'A', readings: [{ kind: 1, index: 0, value: 1.5, label: 'T' }] } } });
  assert.deepEqual(outcome, {
    secondBefore: false,
    afterFirstDeInit: { first: false, second: true, calls: [] },
    secondReads: '{"A":{"T":1.5}}',
    afterReinit: { second: true, calls: [['CloseMonitor'], ['OpenMonitor', 3]], reads: '{"A":{"T":1.5}}' },
    afterSecondDeInit: [],
    afterLastDeInit: [['CloseMonitor']],
    closedCalls: 0,
    open: false,
  });
});

test('a failed init gives up its hold, so the last holder closes the library', async () => {
  const outcome = await inChild(async ({ senscope, stub, sleep, until }) => {
    stub.configure({});
    const holder = new senscope();
    const failing = new senscope();
    await holder.init(1);
    await failing.init(2);
    stub.configure({ open: 1 });
    const failed = await failing.init(3);
    // The other instance's flag is its own, though the failed open left the
    // library closed under it.
    const holderInited = holder.isInited();
    stub.configure({});
    stub.reset();
    failing.deInit();
    await sleep(100);
    const afterFailedDeInit = stub.calls();
    holder.deInit();
    await until(() => stub.calls().length > 0);
    return { failed, holderInited, afterFailedDeInit, afterLastDeInit: stub.calls() };
  });
  assert.deepEqual(outcome, {
    failed: false, holderInited: true, afterFailedDeInit: [], afterLastDeInit: [['CloseMonitor']],
  });
});

// A deInit in the middle of another instance's pass used to close the
// library under it, which then read devices of a closed library.
test("one instance's deInit during another's passes leaves them whole", async () => {
  const outcome = await inChild(async ({ senscope, stub }, { devices }) => {
    stub.configure({ devices, delayMicros: { GetReading: 5 } });
    const reader = new senscope();
    await reader.init(1);
    const texts = new Set();
    for (let round = 0; round < 20; round += 1) {
      const other = new senscope();
      await other.init(2);
      const passes = [reader.status(), reader.status()];
      other.deInit();
      for (const text of await Promise.all(passes)) texts.add(text);
    }
    return { texts: [...texts], closedCalls: stub.journal().closedCalls, inited: reader.isInited() };
  }, { args: { devices: DEVICES } });
  assert.deepEqual(outcome, { texts: [DOCUMENT], closedCalls: 0, inited: true });
});

// Each init and deInit takes its place in the library's order when it is
// called, so the calls reach the library in that order and the last call of
// a tick decides the state, however the pool threads run.
test('opens and closes reach the library in call order', async (t) => {
  await t.test('two inits of two instances open in call order', async () => {
    const opens = await inChild(async ({ senscope, stub }) => {
      stub.configure({});
      const a = new senscope();
      const b = new senscope();
      const orders = new Set();
      for (let round = 0; round < 200; round += 1) {
        stub.reset();
        await Promise.all([a.init(1), b.init(2)]);
        orders.add(stub.calls().filter((call) => call[0] === 'OpenMonitor').map((call) => call[1]).join());
      }
      return [...orders];
    }, { env: { UV_THREADPOOL_SIZE: '4' } });
    assert.deepEqual(opens, ['1,2']);
  });

  await t.test('init, deInit, init in one tick ends initialised and open', async () => {
    const outcome = await inChild(async ({ senscope, stub }, { device }) => {
      stub.configure({ devices: [device] });
      const instance = new senscope();
      await instance.init(1);
      const ends = new Set();
      for (let round = 0; round < 200; round += 1) {
        stub.reset();
        const first = instance.init(1);
        instance.deInit();
        const last = instance.init(2);
        const answers = await Promise.all([first, last]);
        ends.add(JSON.stringify({ answers, inited: instance.isInited(), open: stub.journal().open, status: await instance.status() }));
      }
      return [...ends].map((end) => JSON.parse(end));
    }, { args: { device: DEVICES[0] }, env: { UV_THREADPOOL_SIZE: '4' } });
    // The first init is overridden by the deInit: false every time.
    assert.deepEqual(outcome, [{ answers: [false, true], inited: true, open: true, status: '{"A":{"T":1.5}}' }]);
  });

  await t.test('each open uses the flags of its own call', async () => {
    const cases = [
      { calls: 'a.init(1); b.init(2); a.init(3)', opens: [1, 2, 3], answers: [true, true, true] },
      { calls: 'a.init(1); a.init(2)', opens: [1, 2], answers: [true, true] },
      { calls: 'a.init(1); a.init(2); b.init(3); a.init(4)', opens: [1, 2, 3, 4], answers: [true, true, true, true] },
    ];
    const outcome = await inChild(async ({ senscope, stub }, { cases }) => {
      stub.configure({});
      const seen = [];
      for (const { calls } of cases) {
        const ends = new Set();
        for (let round = 0; round < 30; round += 1) {
          const a = new senscope();
          const b = new senscope();
          stub.reset();
          const answers = await Promise.all(new Function('a', 'b', `return [${calls.replaceAll(';', ',')}];`)(a, b));
          const opens = stub.calls().filter((call) => call[0] === 'OpenMonitor').map((call) => call[1]);
          ends.add(JSON.stringify({ opens, answers }));
          a.deInit();
          b.deInit();
        }
        seen.push([...ends].map((end) => JSON.parse(end)));
      }
      return seen;
    }, { args: { cases }, env: { UV_THREADPOOL_SIZE: '4' } });
    assert.deepEqual(outcome, cases.map(({ opens, answers }) => [{ opens, answers }]));
  });

  await t.test('init then deInit in one tick ends closed, on a new or an initialised instance', async () => {
    const outcome = await inChild(async ({ senscope, stub, settledWithin, until }) => {
      stub.configure({});
      const ends = [];
      for (const initialisedFirst of [false, true]) {
        const instance = new senscope();
        if (initialisedFirst) await instance.init(1);
        const inited = instance.init(2);
        instance.deInit();
        const resolved = await inited;
        await until(() => !stub.journal().open);
        ends.push({ resolved, isInited: instance.isInited(), status: await settledWithin(instance.status(), 200) });
      }
      return ends;
    });
    const closed = { resolved: false, isInited: false, status: 'pending' };
    assert.deepEqual(outcome, [closed, closed]);
  });
});

test('collecting an initialised instance does not close the library', async () => {
  const outcome = await inChild(async ({ senscope, stub, countCollected }) => {
    stub.configure({});
    const collected = await countCollected((i, pending) => {
      const instance = new senscope();
      pending.push(instance.init(1));
      return instance;
    }, 20);
    const closes = stub.calls().filter((call) => call[0] === 'CloseMonitor').length;
    return { collected, closes };
  }, { execArgv: ['--expose-gc'] });
  // One close per init, none from collection; all but perhaps the last one or
  // two instances (still referenced from the stack) are collected.
  assert.equal(outcome.closes, 20);
  assert.ok(outcome.collected >= 18, `${outcome.collected} of 20 instances collected`);
});

// A named file is loaded from where it is, whatever the current directory;
// the process has one library, so a named file that is another one is
// refused without a library call.
test('init loads the library file named in its options', async (t) => {
  const { variantDir, libraryFile } = require('./support/paths');
  const file = require('path').join(variantDir('full'), 'lib', libraryFile);

  await t.test('from any current directory, in the main thread and in a Worker', async () => {
    const outcome = await inChild(async ({ senscope, until }, { file }) => {
      const path = require('path');
      const { Worker } = require('worker_threads');
      const { loadScripted } = require(process.env.SCRIPTED_SUPPORT);
      const folder = process.cwd();
      const monitor = new senscope();
      const inited = await monitor.init(1, { library: file });
      const stub = loadScripted(path.dirname(path.dirname(file)));
      stub.configure({ devices: [{ name: 'A', readings: [{ kind: 1, index: 0, value: 1.5, label: 'T' }] }] });
      const status = await monitor.status();
      const worker = new Worker(`
        const { parentPort, workerData } = require('worker_threads');
        const { senscope } = require(workerData.pkg);
        const monitor = new senscope();
        monitor.init(2, { library: workerData.relative }).then(async (inited) => {
          parentPort.postMessage({ inited, status: await monitor.status() });
          monitor.deInit();
        });
      `, { eval: true, workerData: { pkg: process.env.SENSCOPE_PACKAGE, relative: path.relative(folder, file) } });
      const fromWorker = await new Promise((resolve, reject) => { worker.on('message', resolve); worker.on('error', reject); });
      // The Worker's deInit has given up its share once it has ended: the
      // main thread's is then the last, and closes.
      await new Promise((resolve) => worker.on('exit', resolve));
      monitor.deInit();
      await until(() => !stub.journal().open, 30000);
      const opens = stub.calls().filter((call) => call[0] === 'OpenMonitor').map((call) => call[1]);
      return { inited, status, fromWorker, opens, cwdKept: process.cwd() === folder };
    }, { variant: 'none', args: { file }, env: { SENSCOPE_PACKAGE: require.resolve('..'), SCRIPTED_SUPPORT: require.resolve('./support/scripted') } });
    assert.deepEqual(outcome, {
      inited: true,
      status: '{"A":{"T":1.5}}',
      fromWorker: { inited: true, status: '{"A":{"T":1.5}}' },
      opens: [1, 2],
      cwdKept: true,
    });
  });

  await t.test('a file that is not the library the process has loaded resolves false', async () => {
    const outcome = await inChild(async ({ senscope, stub }, { file }) => {
      const fs = require('fs');
      const os = require('os');
      const path = require('path');
      const copy = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-copy-')), path.basename(file));
      fs.copyFileSync(file, copy);
      stub.configure({});
      const first = new senscope();
      const answers = [await first.init(1, { library: file })];
      stub.reset();
      const other = new senscope();
      answers.push(await other.init(2, { library: copy }), await other.init(3, { library: 'no/such/file.so' }));
      answers.push(await other.init(4, { library: file }));
      // Windows refuses to delete a loaded library; the folder is a temporary one.
      try { fs.rmSync(path.dirname(copy), { recursive: true, force: true }); } catch { /* loaded */ }
      return { answers, calls: stub.calls(), firstInited: first.isInited() };
    }, { args: { file } });
    assert.deepEqual(outcome, {
      answers: [true, false, false, true],
      calls: [['CloseMonitor'], ['OpenMonitor', 4]],
      firstInited: true,
    });
  });

  await t.test('a library option that names no file usably throws a TypeError', async () => {
    const outcome = await inChild(async ({ senscope, inspect }) => {
      const monitor = new inspect.senscope();
      const thrown = [];
      for (const options of [{ library: 5 }, { library: '' }, { library: 'a\0b' }, { library: {} }]) {
        try {
          monitor.init(7, options);
          thrown.push('no error');
        } catch (error) {
          thrown.push(error.constructor.name);
        }
      }
      // Not an object, or no library named: the load is the relative path.
      const ignored = [undefined, null, 5, 'lib', {}, { library: undefined }].map((options) => monitor.init(8, options) instanceof Promise);
      return { thrown, ignored, flags: inspect.inspect(monitor).openFlags };
    });
    assert.deepEqual(outcome, {
      thrown: ['TypeError', 'TypeError', 'TypeError', 'TypeError'],
      ignored: [true, true, true, true, true, true],
      flags: 8,
    });
  });
});
