'use strict';
// details(): the two-call size protocol, the text up to its zero byte, and a
// library without the details entry.
const test = require('node:test');
const assert = require('node:assert/strict');
const { inChild } = require('./support/child');

test('details texts', async () => {
  const cases = [
    { name: 'size 0', details: { text: 'ignored', size: 0 }, expected: '' },
    { name: 'negative size', details: { text: 'ignored', size: -5 }, expected: '' },
    { name: 'no text at all', details: undefined, expected: '' },
    { name: 'a 10-byte text in a size of 100', details: { text: '0123456789', size: 100 }, expected: '0123456789' },
    { name: 'a zero byte in the middle', details: { text: 'before\0after' }, expected: 'before' },
    // 24 bytes end a 64-bit glibc heap block exactly: the next block's size
    // field, never zero, follows, so a scan past the end would pick it up.
    { name: 'full buffer with no zero byte', details: { hex: Buffer.from('ABCDEFGHIJKLMNOPQRSTUVWX').toString('hex') }, expected: 'ABCDEFGHIJKLMNOPQRSTUVWX' },
    // The library writes three bytes, no terminator, into an area of 64 that
    // the heap last held nonzero bytes in.
    { name: 'unterminated text in a larger area', details: { hex: '414243', size: 64, dirtyHeap: true }, expected: 'ABC' },
    { name: 'more bytes than the size', details: { text: 'abcdefghij', size: 4 }, expected: 'abcd' },
    { name: 'non-ASCII UTF-8', details: { text: 'Température °C – 温度' }, expected: 'Température °C – 温度' },
  ];
  const results = await inChild(async ({ senscope, stub }, cases) => {
    stub.configure({});
    const instance = new senscope();
    await instance.init(1);
    const out = [];
    for (const { details } of cases) {
      stub.configure(details === undefined ? {} : { details });
      stub.reset();
      const text = await instance.details('ignored', 1);
      out.push({ text, calls: stub.calls() });
    }
    return out;
  }, { args: cases });

  cases.forEach((c, i) => {
    assert.equal(results[i].text, c.expected, c.name);
    const size = c.details && c.details.size !== undefined ? c.details.size
      : c.details && c.details.hex ? c.details.hex.length / 2
        : c.details ? Buffer.byteLength(c.details.text) + 1 : 0;
    const expectedCalls = [['GetDetailsText', 0, 0]];
    if (size > 0) expectedCalls.push(['GetDetailsText', 1, size]);
    assert.deepEqual(results[i].calls, expectedCalls, c.name);
  });
});

test('details resolves "" when the library has no details entry', async () => {
  const outcome = await inChild(async ({ senscope, stub }) => {
    stub.configure({ details: { text: 'never asked' } });
    const instance = new senscope();
    const inited = await instance.init(1);
    return { inited, text: await instance.details() };
  }, { variant: 'no945' });
  assert.deepEqual(outcome, { inited: true, text: '' });
});
