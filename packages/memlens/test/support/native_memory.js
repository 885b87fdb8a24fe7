'use strict';
// Blocks of real native memory for getBuffer to view: allocated, read and
// written through koffi, so every check of the memory bypasses the Buffer
// under test.
const koffi = require('koffi');

class NativeBlock {
  constructor(size) {
    this.size = size;
    this.pointer = koffi.alloc('uint8_t', size);
    // getBuffer takes a Number; user-space addresses on x64 fit in 2^53.
    this.address = Number(koffi.address(this.pointer));
    if (!Number.isSafeInteger(this.address) || this.address === 0) {
      throw new Error(`unusable native address ${koffi.address(this.pointer)}`);
    }
  }

  // A copy of the native bytes, made by koffi.
  read(offset = 0, length = this.size - offset) {
    return Buffer.from(koffi.decode(this.pointer, offset, 'uint8_t', length));
  }

  write(offset, bytes) {
    koffi.encode(this.pointer, offset, 'uint8_t', Array.from(bytes), bytes.length);
  }

  // Fills the first length bytes with seed, seed + 1, ... (mod 256) and
  // returns a copy of them.
  fillPattern(seed = 0, length = Math.min(this.size, 256)) {
    const bytes = Buffer.alloc(length);
    for (let i = 0; i < length; i++) bytes[i] = (i + seed) & 0xff;
    this.write(0, bytes);
    return bytes;
  }

  free() {
    koffi.free(this.pointer);
    this.pointer = null;
  }
}

module.exports = { NativeBlock };
