'use strict';
// getBuffer through the package entry, on a host that allows external
// buffers: the shape of the exports, argument handling, and views that share
// their storage with native memory.
const { test, describe, after } = require('node:test');
const assert = require('node:assert/strict');

const paths = require('./support/paths');
const { NativeBlock } = require('./support/native_memory');

const memlens = require(paths.packageDir);
const { getBuffer } = memlens;

// Loads the binary again as a module of its own: Node-API runs the
// registration again and hands over new exports, so these tests may change
// them without touching the ones the package entry returned.
function freshExports() {
  const module = { exports: {} };
  process.dlopen(module, paths.addon);
  return module.exports;
}

// Large enough to be mapped on its own, which puts it above 4 GiB on Linux x64.
const block = new NativeBlock(1 << 20);
after(() => block.free());

describe('exports', () => {
  test('the package entry returns the native exports object itself', () => {
    assert.equal(memlens, require(paths.addon));
  });

  test('exports have exactly one own property, getBuffer, an unnamed function', () => {
    assert.deepEqual(Reflect.ownKeys(memlens), ['getBuffer']);
    const descriptor = Object.getOwnPropertyDescriptor(memlens, 'getBuffer');
    assert.equal(typeof descriptor.value, 'function');
    assert.equal(descriptor.writable, true);
    assert.equal(descriptor.enumerable, true);
    assert.equal(descriptor.configurable, true);
    assert.equal(getBuffer.name, '');
  });

  test('each load gets its own exports and function', () => {
    const other = freshExports();
    assert.notEqual(other, memlens);
    assert.notEqual(other.getBuffer, getBuffer);
    assert.deepEqual(Reflect.ownKeys(other), ['getBuffer']);
  });

  test('getBuffer can be reassigned and deleted', () => {
    const exports = freshExports();
    const original = exports.getBuffer;
    const replacement = () => 'replaced';
    exports.getBuffer = replacement;
    assert.equal(exports.getBuffer, replacement);
    assert.equal(delete exports.getBuffer, true);
    assert.deepEqual(Reflect.ownKeys(exports), []);
    // The function itself goes on working once detached.
    block.fillPattern(3);
    assert.deepEqual(original(block.address, 4), block.read(0, 4));
  });
});

describe('arguments', () => {
  const address = block.address;
  const typeErrors = [
    ['no arguments', []],
    ['address only', [address]],
    ['string address', ['4096', 16]],
    ['BigInt address', [BigInt(address), 16]],
    ['null address', [null, 16]],
    ['object address', [{ valueOf: () => address }, 16]],
    ['string length', [address, '16']],
    ['undefined length', [address, undefined]],
    ['BigInt length', [address, 16n]],
  ];
  for (const [name, args] of typeErrors) {
    test(`${name} throws a TypeError`, () => {
      assert.throws(() => getBuffer(...args), (err) => {
        assert.equal(err.constructor, TypeError);
        assert.equal(err.code, undefined);
        return true;
      });
    });
  }

  // NaN and infinities are no addresses at all (the bad-input table has
  // them); only 0 itself is the null address.
  for (const [name, args] of [
    ['address 0', [0, 16]],
    ['address -0', [-0, 1]],
  ]) {
    test(`${name} with a non-zero length throws a RangeError`, () => {
      assert.throws(() => getBuffer(...args), {
        name: 'RangeError',
        message: 'getBuffer: address is 0 (null) but length is not 0',
      });
    });
  }

  for (const [name, args] of [
    ['a real address', [address, 0]],
    ['address 0', [0, 0]],
  ]) {
    test(`length 0 at ${name} gives an empty Buffer`, () => {
      const buffer = getBuffer(...args);
      assert.ok(Buffer.isBuffer(buffer));
      assert.equal(buffer.length, 0);
    });
  }

  // Refused before the host is asked (some hosts abort the process for the
  // byte count a negative length wraps to), and before Node-API's integer
  // conversion could make a fraction, NaN or an infinity some other length;
  // at address 0 too, whose null check comes after; nothing is created.
  for (const length of [-1, -16, -(2 ** 53), -Number.MAX_VALUE, 0.5, 1.9, NaN, Infinity, -Infinity]) {
    for (const at of [address, 0]) {
      test(`length ${length} at ${at === 0 ? 'address 0' : 'a real address'} throws a RangeError`, () => {
        assert.throws(() => getBuffer(at, length), {
          name: 'RangeError',
          code: 'ERR_OUT_OF_RANGE',
          message: /^getBuffer: length must be an integer, 0 or more, got \S+$/,
        });
      });
    }
  }

  // Longer than any Buffer can be (refused by the addon), or than this host's
  // largest (refused by the host where it checks): the same error everywhere.
  // The address is a low one, so that the range stays inside the user address
  // space wherever the allocator put the block (near 2^47 under TSan's
  // layout, where the block's address plus 4 GiB would pass its end); no
  // Buffer is made, so no memory there is touched.
  const beyondHost = Math.min(require('node:buffer').constants.MAX_LENGTH + 1, 2 ** 53);
  for (const length of [...new Set([beyondHost, 2 ** 53, 2 ** 64, Number.MAX_VALUE])]) {
    test(`length ${length} throws ERR_BUFFER_TOO_LARGE`, () => {
      assert.throws(() => getBuffer(2 ** 20, length), {
        name: 'RangeError',
        code: 'ERR_BUFFER_TOO_LARGE',
        message: /^getBuffer: length (\d+|\d\.\d+e\+\d+) is more than the largest Buffer this host can create$/,
      });
    });
  }
});

describe('external view of native memory', () => {
  test('a write through the Buffer changes the native memory', () => {
    const before = block.fillPattern(0x10, 16);
    const view = getBuffer(block.address, 16);
    assert.equal(view.length, 16);
    assert.deepEqual(view, before);

    view[5] = 0xa5;
    view.writeUInt16LE(0xbeef, 10);
    const expected = Buffer.from(before);
    expected[5] = 0xa5;
    expected.writeUInt16LE(0xbeef, 10);
    assert.deepEqual(block.read(0, 16), expected);
  });

  test('an address above 4 GiB is used unchanged', {
    skip: block.address < 2 ** 32 && 'the allocator gave an address below 4 GiB',
  }, () => {
    const offset = (1 << 20) - 16;
    block.write(offset, [1, 2, 3, 4]);
    const view = getBuffer(block.address + offset, 4);
    assert.deepEqual([...view], [1, 2, 3, 4]);
    view[3] = 40;
    assert.equal(block.read(offset + 3, 1)[0], 40);
  });

  test('a later native change shows through the Buffer and views of its storage', () => {
    block.fillPattern(0);
    const view = getBuffer(block.address, 16);
    const words = new Uint32Array(view.buffer, view.byteOffset, 4);
    block.write(4, [0xde, 0xad, 0xbe, 0xef]);
    assert.deepEqual([...view.subarray(4, 8)], [0xde, 0xad, 0xbe, 0xef]);
    assert.equal(words[1], view.readUInt32LE(4));
  });

  test('overlapping views share the same bytes', () => {
    block.fillPattern(0);
    const whole = getBuffer(block.address, 32);
    const middle = getBuffer(block.address + 8, 8);
    middle[0] = 0x77;
    assert.equal(whole[8], 0x77);
    whole[15] = 0x66;
    assert.equal(middle[7], 0x66);
    assert.equal(block.read(8, 8)[7], 0x66);
  });

  test('extra arguments and other receivers change nothing', () => {
    const extras = ['x', {}, null, 7, undefined, Symbol('s'), () => {}, 1n];
    const calls = [
      ['two extra arguments', () => getBuffer(block.address, 16, 'x', {})],
      ['six arguments', () => getBuffer(block.address, 16, ...extras.slice(0, 4))],
      ['ten arguments', () => getBuffer(block.address, 16, ...extras)],
      ['a hundred arguments', () => getBuffer(block.address, 16, ...new Array(98).fill(42))],
      ['an object receiver', () => getBuffer.call({ getBuffer }, block.address, 16)],
      ['a null receiver', () => Reflect.apply(getBuffer, null, [block.address, 16])],
      ['a method of another object', () => ({ get: getBuffer }).get(block.address, 16)],
    ];
    for (const [name, call] of calls) {
      const pattern = block.fillPattern(name.length);
      const view = call();
      assert.equal(view.length, 16, name);
      assert.deepEqual(view, pattern.subarray(0, 16), name);
      view[0] ^= 0xff;
      assert.equal(block.read(0, 1)[0], pattern[0] ^ 0xff, `${name}: not a view`);
    }
  });

  test('an invalid argument among extra arguments still throws', () => {
    assert.throws(() => getBuffer(block.address, '16', 1, 2, 3, 4, 5, 6, 7), TypeError);
  });
});
