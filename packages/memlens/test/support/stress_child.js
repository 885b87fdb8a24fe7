'use strict';
// Run with --expose-gc in a process of its own: makes many external views of
// one native block, over the same address and over overlapping ranges, drops
// them and forces collections in between. Some V8 versions abort when one
// address backs many external buffers that come and go; this process must
// instead run to the end and print its tally.
const assert = require('node:assert/strict');

const { NativeBlock } = require('./native_memory');
const { getBuffer } = require(process.argv[2]);

const ROUNDS = 40;
const VIEWS_PER_ROUND = 1000;
const SIZE = 4096;

if (typeof globalThis.gc !== 'function') throw new Error('run with --expose-gc');

const block = new NativeBlock(SIZE);
const pattern = block.fillPattern(0, SIZE);

// Kept for the whole run: collecting their many siblings must leave them
// working views, and must free nothing.
const whole = getBuffer(block.address, SIZE);
const tail = getBuffer(block.address + SIZE - 100, 100);

let views = 2;
for (let round = 0; round < ROUNDS; round++) {
  for (let i = 0; i < VIEWS_PER_ROUND; i++) {
    const offset = (i * 37) % (SIZE - 64);
    const same = getBuffer(block.address, SIZE);
    const shorter = getBuffer(block.address, 1 + (i % SIZE));
    const overlapping = getBuffer(block.address + offset, 64);
    views += 3;
    // A few reads show these are views of the block, not of stale memory.
    if (i % 100 === 0) {
      assert.equal(same[offset], pattern[offset]);
      assert.equal(shorter[0], pattern[0]);
      assert.equal(overlapping[63], pattern[offset + 63]);
    }
  }
  globalThis.gc();

  const at = (round * 101) % SIZE;
  pattern[at] = (pattern[at] + 1) & 0xff;
  block.write(at, [pattern[at]]);
  assert.equal(whole[at], pattern[at]);
  if (at >= SIZE - 100) assert.equal(tail[at - (SIZE - 100)], pattern[at]);
}

globalThis.gc();
assert.deepEqual(block.read(0, SIZE), pattern);
assert.equal(whole.length, SIZE);
assert.equal(tail.length, 100);
// Collection of the views freed nothing, so the block is still ours to free.
block.free();
console.log(JSON.stringify({ views }));
