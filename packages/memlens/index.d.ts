/// <reference types="node" />

/**
 * Returns a `Buffer` over `length` bytes of this process's memory, starting at
 * `address`.
 *
 * Where the host allows it (Node.js does), the `Buffer` is a view of that
 * memory, not a copy: reading it reads the memory as it is now, and writing it
 * writes the memory. Hosts that refuse external buffers (Electron with its
 * memory cage, for one) get a copy taken during the call instead, which does
 * not follow later changes and whose writes go nowhere else.
 *
 * Both arguments must be Numbers; anything else throws a `TypeError`, with no
 * conversion attempted. An address that is not an integer 0 or more, or a
 * range that ends beyond the user address space (2^47 on x64, 2^48 on arm64),
 * throws a `RangeError` with code `ERR_OUT_OF_RANGE`. So does a length that is
 * not an integer 0 or more (negative, a fraction, `NaN`, an infinity: none is
 * rounded; `-0` is 0), whatever the address. An address of 0 with a non-zero
 * length throws a `RangeError`. A length of 2^53 or more, one longer than the
 * whole user address space, or one longer than the host's largest Buffer
 * throws a `RangeError` with code `ERR_BUFFER_TOO_LARGE`.
 *
 * Nothing else is checked (an address inside the user address space can still
 * be unmapped), and a mistake crashes the process or corrupts its
 * memory rather than throwing. The caller promises that:
 * - the `length` bytes from `address` on are allocated and readable when
 *   `getBuffer` is called, and writable if anything will write to the result;
 * - for a view, the memory stays allocated for as long as JavaScript can reach
 *   the `Buffer` or anything sharing its storage (`buffer.buffer`, slices,
 *   typed arrays over it). The memory is never freed for you, and nothing tells
 *   you when the `Buffer` is collected, so in practice use memory that outlives
 *   every use of the result;
 * - native code that changes the memory while JavaScript uses it provides its
 *   own synchronisation: `getBuffer` provides none.
 *
 * @param address Address of the first byte, as a Number holding an integer.
 * @param length Number of bytes, as a Number holding an integer, 0 or more.
 */
export declare function getBuffer(address: number, length: number): Buffer;
