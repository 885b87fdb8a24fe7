'use strict';
// deInit and environment teardown: deInit never waits for the library, a
// pass stops at the next device once its instance is closed and goes back to
// wait as the same request, and a Worker that ends makes no further passes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');
const { host, reasons, skipIn } = require('./support/hosts');

const READING = { kind: 1, index: 0, value: 1.5, label: 'T' };
const DOCUMENT = '{"A":{"T":1.5},"B":{"T":1.5}}';
const DEVICES = [{ name: 'A', readings: [READING] }, { name: 'B', readings: [READING] }];

test('deInit returns while another call is inside the library; the close follows it', async (t) => {
  const cases = [
    {
      name: 'during its own slow re-open',
      scenario: { devices: DEVICES, delayMicros: { OpenMonitor: 1500000 } },
      busy: 'OpenMonitor',
    },
    {
      name: 'during a slow reading call',
      scenario: { devices: [{ name: 'A', readings: [{ ...READING, delayMicros: 1500000 }] }, DEVICES[1]] },
      busy: 'GetReading',
    },
  ];
  for (const { name, scenario, busy } of cases) {
    await t.test(name, async () => {
      const outcome = await inChild(async ({ senscope, stub, until }, { scenario, busy }) => {
        stub.configure({ devices: scenario.devices });
        const closing = new senscope();
        await closing.init(1);
        stub.configure(scenario);
        stub.reset();
        const work = busy === 'OpenMonitor' ? closing.init(2) : closing.status();
        await until(() => stub.journal().calls.some((call) => call[0] === busy && (busy !== 'GetReading' || call[1] === 1)));
        const started = process.hrtime.bigint();
        const returned = closing.deInit();
        const blockedMs = Number(process.hrtime.bigint() - started) / 1e6;
        const atReturn = stub.journal();
        const isInited = closing.isInited();
        const closes = (calls) => calls.filter((call) => call[0] === 'CloseMonitor').length;
        const closedAtReturn = closes(atReturn.calls);
        if (busy === 'OpenMonitor') await work;
        await until(() => closes(stub.calls()) > closedAtReturn);
        const { calls, overlaps, open } = stub.journal();
        return {
          returned,
          isInited,
          blockedMs,
          insideAtReturn: atReturn.inside,
          closedAtReturn,
          overlaps,
          open,
          lastCall: calls[calls.length - 1][0],
        };
      }, { args: { scenario, busy } });
      assert.equal(outcome.returned, true);
      assert.equal(outcome.isInited, false);
      // deInit did not wait for the busy call: it was still inside when deInit
      // returned, and the close had not run yet.
      assert.equal(outcome.insideAtReturn, 1);
      assert.equal(outcome.closedAtReturn, busy === 'OpenMonitor' ? 1 : 0);
      assert.ok(outcome.blockedMs < 500, `deInit blocked for ${outcome.blockedMs} ms`);
      assert.equal(outcome.overlaps, 0);
      assert.equal(outcome.lastCall, 'CloseMonitor');
      assert.equal(outcome.open, false);
    });
  }
});

// A vendor library's close can take long (it may unload a driver): the
// JavaScript thread goes on meanwhile, and an init asked for after the
// deInit opens only once the close is done.
test('deInit returns at once while the close it asks for takes long', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({});
    const instance = new senscope();
    await instance.init(1);
    stub.configure({ delayMicros: { CloseMonitor: 600000 } });
    stub.reset();
    const timerSet = Date.now();
    const timer = new Promise((resolve) => setTimeout(() => resolve(Date.now() - timerSet - 10), 10));
    const started = process.hrtime.bigint();
    instance.deInit();
    const blockedMs = Number(process.hrtime.bigint() - started) / 1e6;
    const isInited = instance.isInited();
    const timerLateMs = await timer;
    const reinit = await instance.init(2);
    const { calls, overlaps, open } = stub.journal();
    return { blockedMs, timerLateMs, isInited, reinit, calls: calls.map((call) => call[0]), overlaps, open };
  });
  assert.ok(outcome.blockedMs < 150, `deInit blocked for ${outcome.blockedMs} ms`);
  assert.ok(outcome.timerLateMs < 300, `a 10 ms timer fired ${outcome.timerLateMs} ms late`);
  const { blockedMs, timerLateMs, ...rest } = outcome;
  assert.deepEqual(rest, {
    isInited: false,
    reinit: true,
    calls: ['CloseMonitor', 'CloseMonitor', 'OpenMonitor'],
    overlaps: 0,
    open: true,
  });
});

// The pass runs again either on the request's own work item, queued a second
// time (Node, where async hooks then see one resource for the request), or on
// a new item for each run (hosts that never run a completed item again). The
// test build's switch runs both in one host; the first case keeps the host's
// own choice.
test('a running pass stops at the next device after deInit and restarts after the next init', async (t) => {
  const cases = [
    { name: "on the host's own choice of work item", rerun: null },
    { name: 'on a new work item', rerun: false },
    { name: 'on its own work item queued again', rerun: true, options: skipIn({ bun: reasons.noRerunOfCompletedWork }) },
  ];
  for (const { name, rerun, options } of cases) {
    await t.test(name, options || {}, async () => {
      const outcome = await inChild(async ({ inspect, stub, until, settledWithin }, { devices, rerun }) => {
        const { senscope } = inspect;
        const hostChoice = inspect.rerunsCompletedWork(rerun === null ? undefined : rerun);
        const slowFirst = [{ ...devices[0], readings: [{ ...devices[0].readings[0], delayMicros: 300000 }] }, devices[1]];
        stub.configure({ devices: slowFirst });
        const instance = new senscope();
        await instance.init(1);
        const seen = [];
        const hook = require('async_hooks').createHook({
          init(id, type) { if (type.endsWith('Worker')) seen.push(type); },
        }).enable();
        stub.reset();
        const status = instance.status();
        await until(() => stub.journal().calls.some((call) => call[0] === 'GetReading'));
        instance.deInit();
        await until(() => stub.calls().some((call) => call[0] === 'CloseMonitor'));
        const whileClosed = await settledWithin(status, 200);
        const afterClose = stub.journal().calls;
        const closeAt = afterClose.findIndex((call) => call[0] === 'CloseMonitor');
        const waiting = inspect.inspect(instance).waiting;
        stub.configure({ devices });
        stub.reset();
        await instance.init(1);
        const text = await status;
        hook.disable();
        return {
          hostChoice,
          seen,
          whileClosed,
          waiting,
          // Calls after the close, before the next init: none.
          afterCloseCalls: afterClose.slice(closeAt + 1).map((call) => call[0]),
          readDevicesBeforeClose: [...new Set(afterClose.slice(0, closeAt)
            .filter((call) => call[0] === 'RefreshDevice').map((call) => call[1]))],
          // The pass after the init reads both devices once each.
          readDevicesAfterInit: stub.calls()
            .filter((call) => call[0] === 'RefreshDevice').map((call) => call[1]),
          text,
        };
      }, { args: { devices: DEVICES, rerun } });
      const { hostChoice, seen, ...rest } = outcome;
      assert.deepEqual(rest, {
        whileClosed: 'pending',
        waiting: 1,
        afterCloseCalls: [],
        readDevicesBeforeClose: [0],
        readDevicesAfterInit: [0, 1],
        text: DOCUMENT,
      });
      assert.equal(hostChoice, host === 'node', 'the host\'s own choice: its own item only in Node');
      // Only Node's async hooks see Node-API work: one resource for the
      // request on its own item, a second one for a new item.
      if (host === 'node') {
        const reruns = rerun === null ? hostChoice : rerun;
        assert.deepEqual(seen, reruns
          ? ['UpdateStatusWorker', 'InitWorker']
          : ['UpdateStatusWorker', 'InitWorker', 'UpdateStatusWorker']);
      }
    });
  }
});

test('an init asked for before a deInit does not leave the instance initialised', async () => {
  const outcome = await inChild(async ({ senscope, stub, until }) => {
    stub.configure({ delayMicros: { OpenMonitor: 300000 } });
    const instance = new senscope();
    await instance.init(1);
    stub.reset();
    const reinit = instance.init(2);
    await until(() => stub.calls().some((call) => call[0] === 'OpenMonitor'));
    instance.deInit();
    return { reinit: await reinit, isInited: instance.isInited(), calls: stub.calls() };
  });
  // The first init's success made deInit close; the second's open was in
  // progress, so the close waits for it and comes last.
  assert.deepEqual(outcome, {
    reinit: false,
    isInited: false,
    calls: [['CloseMonitor'], ['OpenMonitor', 2], ['CloseMonitor']],
  });
});

// Each case runs a Worker whose requests are in flight, starts terminating
// it once `ready` holds in the journal, and returns the calls the library saw
// after termination began.
function terminateWhile({ scenario, workerSource, ready, poolSize }) {
  return inChild(async ({ stub, until }, { scenario, workerSource, ready }) => {
    const { Worker } = require('worker_threads');
    stub.configure(scenario);
    stub.reset();
    const worker = new Worker(workerSource, { eval: true, workerData: process.env.SENSCOPE_PACKAGE });
    const isReady = new Function('journal', `return ${ready};`);
    await until(() => isReady(stub.journal()));
    const before = stub.journal().calls.length;
    const started = Date.now();
    const code = await worker.terminate();
    const terminateMs = Date.now() - started;
    const after = stub.journal().calls.slice(before);
    const count = (name) => after.filter((call) => call[0] === name).length;
    return {
      code,
      terminateMs,
      counts: { GetDeviceCount: count('GetDeviceCount'), RefreshDevice: count('RefreshDevice'), GetReading: count('GetReading') },
    };
  }, {
    args: { scenario, workerSource, ready },
    env: { SENSCOPE_PACKAGE: require.resolve('..'), UV_THREADPOOL_SIZE: String(poolSize) },
  });
}

test('terminating a Worker while an init is in flight resumes none of its waiting requests', async () => {
  const outcome = await terminateWhile({
    scenario: { devices: DEVICES, delayMicros: { OpenMonitor: 400000 } },
    workerSource: `
      const { workerData } = require('worker_threads');
      const { senscope } = require(workerData);
      const instance = new senscope();
      for (let i = 0; i < 20; i += 1) { instance.status(); instance.details(); }
      instance.init(1);
      setInterval(() => {}, 1000);
    `,
    ready: "journal.calls.some((call) => call[0] === 'OpenMonitor')",
    poolSize: 4,
  });
  assert.equal(outcome.code, 1);
  assert.deepEqual(outcome.counts, { GetDeviceCount: 0, RefreshDevice: 0, GetReading: 0 });
});

// Deno starts every Node-API work item on a thread of its own at once, so no
// pass is left queued there.
test('terminating a Worker skips the passes still queued on the pool',
  skipIn({ deno: reasons.poolSizeIgnored }), async () => {
  // Two pool threads, ten passes of about 0.2 s each: the two running passes
  // end, and the one or two that the threads pick up before the first
  // completion reaches the Worker's thread may still run; the rest make no
  // library call.
  const outcome = await terminateWhile({
    // One reading call of 0.2 s makes each pass last that long on every
    // platform, whatever the granularity of short sleeps there.
    scenario: { devices: [{ name: 'A', readings: [{ ...READING, delayMicros: 200000 }] }] },
    workerSource: `
      const { workerData } = require('worker_threads');
      const { senscope } = require(workerData);
      const instance = new senscope();
      instance.init(1).then(() => { for (let i = 0; i < 10; i += 1) instance.status(); });
      setInterval(() => {}, 1000);
    `,
    ready: "journal.calls.filter((call) => call[0] === 'GetDeviceCount').length >= 2",
    poolSize: 2,
  });
  assert.equal(outcome.code, 1);
  assert.ok(outcome.counts.GetDeviceCount <= 3, `${outcome.counts.GetDeviceCount} passes started after terminate`);
});

// Eight devices of 0.25 s each: a pass that ran to the end made terminate
// wait 2 s. The environment's thread, asked by the pass, finds out that the
// Worker is ending while the device in progress is read, so the pass stops
// at the next device, or at the one after it when the look comes late.
test('terminating a Worker stops its running passes at the next device', async (t) => {
  for (const passes of [1, 4]) {
    await t.test(`with ${passes} running`, async () => {
      const outcome = await terminateWhile({
        scenario: { devices: Array.from({ length: 8 }, (_, i) => ({ name: `D${i}`, readings: [{ ...READING, delayMicros: 250000 }] })) },
        workerSource: `
          const { workerData } = require('worker_threads');
          const { senscope } = require(workerData);
          const instance = new senscope();
          instance.init(1).then(() => { for (let i = 0; i < ${passes}; i += 1) instance.status(); });
          setInterval(() => {}, 1000);
        `,
        ready: `journal.calls.filter((call) => call[0] === 'GetReading' && call[2] === 0 && call[3] === 0).length >= ${passes}`,
        poolSize: 4,
      });
      assert.equal(outcome.code, 1);
      assert.ok(outcome.counts.RefreshDevice <= 2 * passes,
        `${outcome.counts.RefreshDevice} devices read after terminate began`);
      assert.ok(outcome.terminateMs < 1200, `terminate took ${outcome.terminateMs} ms`);
    });
  }
});

// Runs `source` as a program whose current directory holds the scripted
// stand-in, with a call log. The program prints "exiting" just before it
// ends the process; returns its exit code, how long the process took to be
// gone after that line, and the library calls logged after it.
function exitWhile(source, env = {}) {
  const { spawn } = require('child_process');
  const fs = require('fs');
  const os = require('os');
  const path = require('path');
  const { variantDir } = require('./support/paths');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-exit-'));
  const script = path.join(scratch, 'exit.js');
  const log = path.join(scratch, 'calls.log');
  fs.writeFileSync(script, source);
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [script], {
      cwd: variantDir('full'),
      env: { ...process.env, ...env, SENSCOPE_PACKAGE: require.resolve('..'), SENSCOPE_SCRIPTED_CALL_LOG: log, EXIT_MARK_FILE: log },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    let exitingAt = null;
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      if (exitingAt === null && stdout.includes('exiting')) exitingAt = process.hrtime.bigint();
    });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('close', (code) => {
      clearTimeout(timer);
      const goneMs = exitingAt === null ? null : Number(process.hrtime.bigint() - exitingAt) / 1e6;
      const lines = fs.readFileSync(log, 'utf8').split('\n').filter(Boolean);
      fs.rmSync(scratch, { recursive: true, force: true });
      if (exitingAt === null) {
        reject(new Error(`the program never got to its exit (code ${code})\n${stdout}\n${stderr}`));
        return;
      }
      const afterMark = lines.slice(lines.indexOf('exit') + 1).map((line) => line.split(' ')[0]);
      const count = (name) => afterMark.filter((call) => call === name).length;
      resolve({ code, goneMs, afterExit: { GetDeviceCount: count('GetDeviceCount'), RefreshDevice: count('RefreshDevice') } });
    });
  });
}

// Passes of three devices of 0.3 s each, four running and 28 queued on a pool
// of four: the queued ones used to run to the end inside process.exit(),
// which then took over six seconds.
test('process.exit() with a backlog ends within a device of the running passes', async () => {
  const outcome = await exitWhile(`
    const fs = require('fs');
    const { senscope } = require(process.env.SENSCOPE_PACKAGE);
    const { loadScripted } = require(${JSON.stringify(require.resolve('./support/scripted'))});
    const stub = loadScripted();
    const slow = { kind: 1, index: 0, value: 1, label: 'T', delayMicros: 300000 };
    stub.configure({ devices: ['A', 'B', 'C'].map((name) => ({ name, readings: [slow] })) });
    const instance = new senscope();
    instance.init(1).then(() => {
      for (let i = 0; i < 32; i += 1) instance.status();
      const started = () => stub.journal().calls.filter((call) => call[0] === 'GetReading' && call[2] === 0 && call[3] === 0).length;
      const poll = setInterval(() => {
        if (started() < 4) return;
        clearInterval(poll);
        fs.appendFileSync(process.env.EXIT_MARK_FILE, 'exit\\n');
        process.stdout.write('exiting\\n', () => process.exit(0));
      }, 2);
    });
  `, { UV_THREADPOOL_SIZE: '4' });
  assert.equal(outcome.code, 0);
  assert.deepEqual(outcome.afterExit.GetDeviceCount, 0, 'a queued pass started after process.exit()');
  assert.ok(outcome.afterExit.RefreshDevice <= 4, `${outcome.afterExit.RefreshDevice} devices read after process.exit()`);
  // About 0.3 s here; the bound leaves room for slow machines and sanitizers.
  assert.ok(outcome.goneMs < 3000, `the process took ${outcome.goneMs} ms to end`);
});

// The Worker's init(5) is queued behind the main thread's slow pass on a pool
// of one, and the Worker exits before the gate is free: whichever thread then
// runs that open, it makes no library call, and the main instance keeps the
// library as its own init left it. The Worker calls init only once the main
// thread has seen the pass inside the library; a host so slow that the pass
// had ended by then (an emulated one) runs it again with a longer pass.
test('an open queued by a Worker that exited makes no library call',
  skipIn({ bun: reasons.poolSizeIgnored, deno: reasons.poolSizeIgnored }), async () => {
  let outcome = null;
  for (const delayMicros of [400000, 2000000, 6000000]) {
    outcome = await workerOpenBehindPass(delayMicros);
    if (outcome.queuedBehindPass) break;
  }
  const { queuedBehindPass, ...seen } = outcome;
  assert.equal(queuedBehindPass, true, 'the main pass had left the library before the Worker called init');
  assert.deepEqual(seen, {
    code: 0,
    status: '{"A":{"T":1.5}}',
    later: '{"A":{"T":1.5}}',
    inited: true,
    calls: ['GetDeviceCount', 'RefreshDevice 0', 'GetDeviceName 0 256', 'GetDeviceCount', 'RefreshDevice 0', 'GetDeviceName 0 256'],
    open: true,
  });
});

function workerOpenBehindPass(delayMicros) {
  return inChild(async ({ senscope, stub, until }, { device, delayMicros }) => {
    const { Worker } = require('worker_threads');
    stub.configure({ devices: [{ ...device, readings: [{ ...device.readings[0], delayMicros }] }] });
    const main = new senscope();
    await main.init(1);
    stub.reset();
    const pass = main.status();
    await until(() => stub.journal().inside === 1);
    // The Worker waits on `go` until the main thread has looked once more.
    const go = new Int32Array(new SharedArrayBuffer(4));
    const worker = new Worker(`
      const { workerData, parentPort } = require('worker_threads');
      const { senscope } = require(workerData.package);
      const instance = new senscope();
      parentPort.postMessage('ready');
      Atomics.wait(workerData.go, 0, 0);
      instance.init(5);
      process.exit(0);
    `, { eval: true, workerData: { package: process.env.SENSCOPE_PACKAGE, go } });
    let queuedBehindPass = false;
    worker.once('message', () => {
      queuedBehindPass = stub.journal().inside === 1;
      Atomics.store(go, 0, 1);
      Atomics.notify(go, 0);
    });
    const code = await new Promise((resolve) => worker.on('exit', resolve));
    const status = await pass;
    const later = await main.status();
    return {
      queuedBehindPass, code, status, later, inited: main.isInited(),
      calls: stub.calls().map((call) => call.join(' ')), open: stub.journal().open,
    };
  }, { args: { device: DEVICES[0], delayMicros },
    env: { SENSCOPE_PACKAGE: require.resolve('..'), UV_THREADPOOL_SIZE: '1' } });
}

// Test runners and signal-handling libraries emit 'exit' themselves.
test("an 'exit' event emitted while the process goes on stops no request", async () => {
  const outcome = await inChild(async ({ senscope, stub, settledWithin }, { device }) => {
    stub.configure({ devices: [device], details: { text: 'details' } });
    const instance = new senscope();
    await instance.init(1);
    process.emit('exit', 0);
    const settled = await Promise.all([
      settledWithin(instance.status(), 5000),
      settledWithin(instance.details(), 5000),
      settledWithin(instance.init(2), 5000),
    ]);
    return { settled, later: await settledWithin(instance.status(), 5000) };
  }, { args: { device: DEVICES[0] } });
  assert.deepEqual(outcome, {
    settled: [{ value: '{"A":{"T":1.5}}' }, { value: 'details' }, { value: true }],
    later: { value: '{"A":{"T":1.5}}' },
  });
});

// Some hosts end the process without waiting for pool work: the exit waits
// until no call of the environment is inside the library, so the library's
// static objects are not destroyed under a pool thread.
test('process.exit() while eight instances poll ends the process cleanly', async () => {
  const source = `
    const { senscope } = require(process.env.SENSCOPE_PACKAGE);
    const { loadScripted } = require(${JSON.stringify(require.resolve('./support/scripted'))});
    loadScripted().configure({ devices: ['A', 'B', 'C'].map((name) => ({ name, readings: [{ kind: 1, index: 0, value: 1, label: 'T', delayMicros: 200 }] })) });
    for (let i = 0; i < 8; i += 1) {
      const instance = new senscope();
      instance.init(0).then(() => {
        const poll = () => instance.status().then(poll, poll);
        poll();
        poll();
      });
    }
    setTimeout(() => process.exit(0), 200);
  `;
  const runs = await Promise.all([0, 1, 2].map(() => runProgram(source)));
  assert.deepEqual(runs, [0, 1, 2].map(() => ({ code: 0, signal: null })));
});

function runProgram(source) {
  const { spawn } = require('child_process');
  const fs = require('fs');
  const os = require('os');
  const path = require('path');
  const { variantDir } = require('./support/paths');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-exit-'));
  const script = path.join(scratch, 'exit.js');
  fs.writeFileSync(script, source);
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [script], {
      cwd: variantDir('full'),
      env: { ...process.env, SENSCOPE_PACKAGE: require.resolve('..') },
      stdio: 'ignore',
    });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      fs.rmSync(scratch, { recursive: true, force: true });
      resolve({ code, signal });
    });
  });
}
