'use strict';
// Runs tables of calls with bad input, the same in every host of the host
// matrix. Each row names a call and what it must give: a thrown error of a
// class and message, or a result. A row may give another expectation for a
// host where that host's Node-API differs; the row names the host.
const test = require('node:test');
const assert = require('node:assert/strict');

const host = process.versions.bun ? 'bun' : typeof Deno !== 'undefined' ? 'deno' : 'node';

// A Proxy that throws from every trap, its handler included.
const throwingProxy = new Proxy({}, new Proxy({}, {
  get: () => () => { throw new Error('trap'); },
}));

// The values every argument is tried with: label → value.
const values = [
  ['undefined', undefined], ['null', null], ['true', true],
  ['0', 0], ['-0', -0], ['NaN', NaN], ['Infinity', Infinity], ['-Infinity', -Infinity],
  ['2^32', 2 ** 32], ['2^53 + 1', 2 ** 53 + 1], ['-1', -1], ['1.9', 1.9],
  ["'5'", '5'], ["''", ''], ["'abc'", 'abc'], ['10n', 10n], ['Symbol()', Symbol('s')],
  ['{}', {}], ['[]', []], ['a function', () => 1], ['a throwing Proxy', throwingProxy],
  ["new String('x')", new String('x')], ['new Number(5)', new Number(5)],
];
const isNumber = (value) => typeof value === 'number';

// Expectations. `throws()` with no class takes any Error.
const throws = (type, message, extra = {}) => ({ kind: 'throws', type, message, ...extra });
const returns = (value) => ({ kind: 'returns', value });
const returnsA = (what, check) => ({ kind: 'returnsA', what, check });
// A Promise that is still pending after a moment, or that resolves a value.
const pending = () => ({ kind: 'promise', pending: true });
const resolves = (value) => ({ kind: 'promise', value });

async function check(call, expected) {
  let result;
  let error;
  let threw = false;
  try {
    result = call();
  } catch (caught) {
    threw = true;
    error = caught;
  }
  if (expected.kind === 'throws') {
    assert.ok(threw, `returned ${String(result)} instead of throwing`);
    assert.ok(error instanceof Error, `threw a non-error ${String(error)}`);
    if (expected.type !== undefined) {
      assert.equal(error.constructor, expected.type, `threw ${error.constructor.name}: ${error.message}`);
    }
    if (expected.message !== undefined) assert.equal(error.message, expected.message);
    if (expected.code !== undefined) assert.equal(error.code, expected.code);
    return;
  }
  assert.ok(!threw, `threw ${error && error.constructor && error.constructor.name}: ${error && error.message}`);
  if (expected.kind === 'returns') {
    assert.ok(Object.is(result, expected.value), `returned ${String(result)}`);
  } else if (expected.kind === 'returnsA') {
    assert.ok(expected.check(result), `returned ${String(result)}, not ${expected.what}`);
  } else {
    assert.ok(result instanceof Promise, `returned ${String(result)}, not a Promise`);
    const marker = Symbol('pending');
    const settled = await Promise.race([result,
      new Promise((resolve) => setTimeout(() => resolve(marker), expected.pending ? 50 : 10000))]);
    if (expected.pending) assert.equal(settled, marker, 'settled, where it must stay pending');
    else assert.ok(Object.is(settled, expected.value), `resolved ${String(settled)}`);
  }
}

// Declares one test per row: {call: label, run: () => ..., expect, hosts: {bun, deno}}.
function table(title, rows) {
  test.describe(title, () => {
    for (const row of rows) {
      const expected = (row.hosts && row.hosts[host]) || row.expect;
      const note = row.hosts && row.hosts[host] ? ` (as ${host} gives it)` : '';
      test(`${row.call}${note}`, () => check(row.run, expected));
    }
  });
}

module.exports = {
  host, values, isNumber, throwingProxy, throws, returns, returnsA, pending, resolves, table,
};
