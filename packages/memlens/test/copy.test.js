'use strict';
// The copy path, on a stock host: the test build answers every external
// buffer with napi_no_external_buffers_allowed, as hosts with a memory cage
// do, and getBuffer must hand back a copy taken during the call.
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');

const paths = require('./support/paths');
const { NativeBlock } = require('./support/native_memory');

// The test build links with GNU ld's --wrap, which MSVC builds lack.
const missingOnWindows = process.platform === 'win32' && !fs.existsSync(paths.noExternalAddon);
const options = {
  skip: missingOnWindows && 'the test build links with GNU ld --wrap, and this Windows toolchain built none',
};

describe('copy when the host refuses external buffers', options, () => {
  let getBuffer;
  let block;
  before(() => {
    ({ getBuffer } = require(paths.noExternalAddon));
    block = new NativeBlock(64);
  });
  after(() => block.free());

  test('the package entry does not load the test build', () => {
    assert.notEqual(require(paths.packageDir), require(paths.noExternalAddon));
    assert.equal(require('node-gyp-build').path(paths.packageDir), paths.addon);
  });

  test('the result holds the bytes as they were during the call', () => {
    const during = block.fillPattern(0x40, 16);
    const copy = getBuffer(block.address, 16);
    assert.ok(Buffer.isBuffer(copy));
    assert.equal(copy.length, 16);
    assert.deepEqual(copy, during);

    block.fillPattern(0x90, 16);
    assert.deepEqual(copy, during, 'a later native change showed through');
  });

  test('writes through the result do not reach the native memory', () => {
    const during = block.fillPattern(7, 16);
    const copy = getBuffer(block.address, 16);
    copy.fill(0xee);
    assert.deepEqual(block.read(0, 16), during);
  });

  test('each call copies anew, and copies of one range are independent', () => {
    block.fillPattern(1, 8);
    const first = getBuffer(block.address, 8);
    block.write(0, [0xaa]);
    const second = getBuffer(block.address, 8);
    assert.equal(first[0], 1);
    assert.equal(second[0], 0xaa);
    second[1] = 0xbb;
    assert.equal(first[1], 2);
  });

  test('argument handling is the same as with external buffers', () => {
    assert.throws(() => getBuffer(), TypeError);
    assert.throws(() => getBuffer(block.address, '16'), TypeError);
    assert.throws(() => getBuffer(0, 16), RangeError);
    assert.equal(getBuffer(block.address, 0).length, 0);
    assert.throws(() => getBuffer(block.address, -1), { code: 'ERR_OUT_OF_RANGE' });
    assert.throws(() => getBuffer(block.address, 2 ** 53), { code: 'ERR_BUFFER_TOO_LARGE' });
  });
});
