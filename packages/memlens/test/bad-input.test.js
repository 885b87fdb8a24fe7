'use strict';
// getBuffer with bad input: each row gives the call and its result or
// error. Rows never make a view that reaches past real memory, since that
// breaks the caller's contract rather than testing the module: a nonzero
// length goes only with the address of a real block of 64 bytes, or with a
// null address, which the module refuses itself.
const path = require('path');
const { packageDir } = require('./support/paths');
const { NativeBlock } = require('./support/native_memory');
const {
  values, isNumber, throwingProxy, throws, returnsA, table,
} = require(path.join(__dirname, '..', '..', '..', 'test', 'support', 'input_table.cjs'));

const { getBuffer } = require(packageDir);
const block = new NativeBlock(64);
const extra = [1, 2, 3, 4, 5, 6, 7];

const numberExpected = throws(TypeError, 'A number was expected');
const nullAddress = throws(RangeError, 'getBuffer: address is 0 (null) but length is not 0');
const outOfRange = throws(RangeError, undefined, { code: 'ERR_OUT_OF_RANGE' });
// An address is a Number holding an integer, 0 or more.
const isAddress = (value) => isNumber(value) && Number.isInteger(value) && value >= 0;
const bufferOf = (length) => returnsA(`a Buffer of ${length} bytes`,
  (value) => Buffer.isBuffer(value) && value.length === length);
// Converts as napi_get_value_int64 does: non-finite numbers give 0, fractions
// are truncated.
const asInt64 = (value) => (Number.isFinite(value) ? Math.trunc(value) : 0);

// What an address gives with length 0, where nothing is read: an empty
// Buffer for an integer inside the user address space (which ends at 2^47 on
// x64), a RangeError for any other Number.
function addressExpectation(value) {
  if (!isNumber(value)) return numberExpected;
  return isAddress(value) && value < 2 ** 47 ? bufferOf(0) : outOfRange;
}

// Addresses with length 0, and with length 16 where the address is 0 or is
// not an address at all; other addresses with a length would view memory
// that is not there.
const addressRows = values.flatMap(([label, value]) => {
  const rows = [{
    call: `getBuffer(${label}, 0)`, run: () => getBuffer(value, 0), expect: addressExpectation(value),
  }];
  if (!isNumber(value) || asInt64(value) === 0) {
    rows.push({ call: `getBuffer(${label}, 16)`, run: () => getBuffer(value, 16),
      expect: !isNumber(value) ? numberExpected : isAddress(value) ? nullAddress : outOfRange });
  }
  return rows;
});

// Addresses that no mapping of a process can have, or ranges that wrap or end
// beyond the user address space: each once made a view or a copy of memory
// that is not there, and the process died on the first touch.
const impossibleRanges = [
  ['-1', -1, 16], ['-(2^47), the kernel half', -(2 ** 47), 16], ['2^64 - 4096', 2 ** 64 - 4096, 16],
  ['1e300', 1e300, 16], ['2^53 + 2', 2 ** 53 + 2, 16], ['2^47', 2 ** 47, 0], ['2^47 + 4096', 2 ** 47 + 4096, 16],
  ['2^47 - 8, past the end', 2 ** 47 - 8, 16], ['1.5', 1.5, 16], ['-0.5', -0.5, 0],
].map(([label, address, length]) => ({
  call: `getBuffer(${label}, ${length})`, run: () => getBuffer(address, length), expect: outOfRange,
}));

// Lengths with a real address. The module refuses them itself, the same way
// on every host: one that is not an integer 0 or more (negative, a fraction,
// NaN, an infinity) before Node-API's integer conversion can make it some
// other length (0 for NaN and the infinities, the fraction cut off) or it can
// reach the host as a wrapped-around byte count, one beyond 2^53 - 1 (no host
// makes a Buffer that long) as too large.
const notALength = (text) => throws(RangeError, `getBuffer: length must be an integer, 0 or more, got ${text}`,
  { code: 'ERR_OUT_OF_RANGE' });
const tooLarge = throws(RangeError, undefined, { code: 'ERR_BUFFER_TOO_LARGE' });

// Lengths that are Numbers but not integers 0 or more, each with the number
// its message gives (the value as it was passed, not as a conversion made
// it), tried at a real address and at address 0: the form of the length is
// checked before the null address, so both throw the same. Before they were
// refused, the first six gave an empty Buffer (1.9 one of 1 byte) in every
// host.
const wrongLengths = [
  ['NaN', NaN, 'NaN'], ['Infinity', Infinity, 'Infinity'], ['-Infinity', -Infinity, '-Infinity'],
  ['-0.5', -0.5, '-0.5'], ['0.5', 0.5, '0.5'], ['1.9', 1.9, '1.9'],
  ['Number.MIN_VALUE', Number.MIN_VALUE, '5e-324'], ['-Number.MIN_VALUE', -Number.MIN_VALUE, '-5e-324'],
  ['16.000000000000004', 16.000000000000004, '16.000000000000004'],
  ['2^51 + 0.5', 2 ** 51 + 0.5, '2251799813685248.5'],
  ['-1', -1, '-1'], ['-16', -16, '-16'], ['-(2^53)', -(2 ** 53), '-9007199254740992'],
  ['-Number.MAX_VALUE', -Number.MAX_VALUE, '-1.7976931348623157e+308'],
];
const wrongLengthRows = [
  ...wrongLengths.flatMap(([label, length, text]) => [
    { call: `getBuffer(address, ${label})`, run: () => getBuffer(block.address, length), expect: notALength(text) },
    { call: `getBuffer(0, ${label})`, run: () => getBuffer(0, length), expect: notALength(text) },
  ]),
  // -0 is 0.
  { call: 'getBuffer(0, -0)', run: () => getBuffer(0, -0), expect: bufferOf(0) },
];

// Every value at a real address; those of the table above are tried there.
const inTable = new Set(wrongLengths.map(([label]) => label));
function lengthExpectation(value) {
  if (!isNumber(value)) return numberExpected;
  if (!isAddress(value)) return throws(RangeError, undefined, { code: 'ERR_OUT_OF_RANGE' });
  if (value > Number.MAX_SAFE_INTEGER) return tooLarge;
  return bufferOf(value);
}
const lengthRows = values
  .filter(([label]) => !inTable.has(label))
  // 2^32 bytes from a 64-byte block would be a view of memory that is not there.
  .filter(([, value]) => !(isNumber(value) && value > 64 && value <= 2 ** 32))
  .map(([label, value]) => {
    return { call: `getBuffer(address, ${label})`, run: () => getBuffer(block.address, value),
      expect: lengthExpectation(value) };
  });

table('getBuffer arguments', [
  { call: 'getBuffer()', run: () => getBuffer(), expect: numberExpected },
  { call: 'getBuffer(address)', run: () => getBuffer(block.address), expect: numberExpected },
  ...addressRows,
  ...impossibleRanges,
  { call: 'getBuffer(2^47 - 4096, 0), the last page', run: () => getBuffer(2 ** 47 - 4096, 0),
    expect: bufferOf(0) },
  { call: 'getBuffer(address, 2^47 + 1), longer than user space', run: () => getBuffer(block.address, 2 ** 47 + 1),
    expect: tooLarge },
  ...lengthRows,
  ...wrongLengthRows,
  { call: 'getBuffer(BigInt address, 16)', run: () => getBuffer(BigInt(block.address), 16),
    expect: numberExpected },
  { call: 'getBuffer(address, 16, ...7 more)', run: () => getBuffer(block.address, 16, ...extra),
    expect: bufferOf(16) },
  { call: 'getBuffer(a throwing Proxy, 16, ...7 more)', run: () => getBuffer(throwingProxy, 16, ...extra),
    expect: numberExpected },
]);

// The receiver is never looked at.
table('getBuffer receivers', [
  ['a plain object', {}], ['a throwing Proxy', throwingProxy], ['undefined', undefined],
  ['null', null], ['5', 5], ['getBuffer itself', getBuffer],
].map(([label, receiver]) => ({
  call: `getBuffer called on ${label}`,
  run: () => getBuffer.call(receiver, block.address, 4),
  expect: bufferOf(4),
})));
