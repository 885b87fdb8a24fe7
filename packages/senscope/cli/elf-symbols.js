'use strict';
// The names a shared object exports, read from its dynamic symbol table: the
// ELF header, the section headers, .dynsym and the string table it links to.
// Enough to tell which ordinal_N entries a library lacks, without loading it.

const SHT_DYNSYM = 11;
const SHN_UNDEF = 0;

class ElfError extends Error {}

function reader(buffer, is64, little) {
  const check = (offset, width) => {
    if (offset < 0 || offset + width > buffer.length) throw new ElfError('truncated ELF file');
  };
  return {
    u16(offset) { check(offset, 2); return little ? buffer.readUInt16LE(offset) : buffer.readUInt16BE(offset); },
    u32(offset) { check(offset, 4); return little ? buffer.readUInt32LE(offset) : buffer.readUInt32BE(offset); },
    // Addresses and offsets: 8 bytes in ELF64, 4 in ELF32.
    word(offset) {
      if (!is64) return this.u32(offset);
      check(offset, 8);
      const value = little ? buffer.readBigUInt64LE(offset) : buffer.readBigUInt64BE(offset);
      if (value > BigInt(Number.MAX_SAFE_INTEGER)) throw new ElfError('ELF offset out of range');
      return Number(value);
    },
    text(offset) {
      check(offset, 1);
      const end = buffer.indexOf(0, offset);
      if (end < 0) throw new ElfError('unterminated ELF string');
      return buffer.toString('latin1', offset, end);
    },
  };
}

// { machine, is64, symbols: Set of defined dynamic symbol names }.
function readElf(buffer) {
  if (buffer.length < 16 || buffer.readUInt32BE(0) !== 0x7f454c46) throw new ElfError('not an ELF file');
  const is64 = buffer[4] === 2;
  const little = buffer[5] === 1;
  if (![1, 2].includes(buffer[4]) || ![1, 2].includes(buffer[5])) throw new ElfError('unknown ELF class or byte order');
  const r = reader(buffer, is64, little);
  const type = r.u16(16);
  const machine = r.u16(18);
  const sectionsAt = r.word(is64 ? 0x28 : 0x20);
  const sectionSize = r.u16(is64 ? 0x3a : 0x2e);
  const sectionCount = r.u16(is64 ? 0x3c : 0x30);
  const section = (i) => {
    const at = sectionsAt + i * sectionSize;
    return {
      type: r.u32(at + 4),
      offset: r.word(at + (is64 ? 0x18 : 0x10)),
      size: r.word(at + (is64 ? 0x20 : 0x14)),
      link: r.u32(at + (is64 ? 0x28 : 0x18)),
      entrySize: r.word(at + (is64 ? 0x38 : 0x24)),
    };
  };

  const symbols = new Set();
  for (let i = 0; i < sectionCount; i++) {
    const table = section(i);
    if (table.type !== SHT_DYNSYM) continue;
    if (table.link >= sectionCount) throw new ElfError('bad ELF string table link');
    const strings = section(table.link);
    const entrySize = table.entrySize || (is64 ? 24 : 16);
    for (let at = table.offset + entrySize; at + entrySize <= table.offset + table.size; at += entrySize) {
      const name = r.u32(at);
      const sectionIndex = r.u16(at + (is64 ? 6 : 14));
      if (name === 0 || sectionIndex === SHN_UNDEF) continue;
      if (name >= strings.size) throw new ElfError('bad ELF symbol name');
      symbols.add(r.text(strings.offset + name));
    }
  }
  return { type, machine, is64, symbols };
}

module.exports = { readElf, ElfError };
