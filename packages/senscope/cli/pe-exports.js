'use strict';
// The ordinals a Windows DLL exports, read from its export table: the DOS
// header, the PE header, the section table and the export directory. Enough
// to tell which entries a library lacks, without loading it.

const PE_SIGNATURE = 0x00004550;  // "PE\0\0"
const OPTIONAL_MAGIC = { 0x10b: 'PE32', 0x20b: 'PE32+' };

class PeError extends Error {}

function reader(buffer) {
  const check = (offset, width) => {
    if (!Number.isInteger(offset) || offset < 0 || offset + width > buffer.length) throw new PeError('truncated PE file');
  };
  return {
    u16(offset) { check(offset, 2); return buffer.readUInt16LE(offset); },
    u32(offset) { check(offset, 4); return buffer.readUInt32LE(offset); },
  };
}

// { machine, ordinals: Set of exported ordinals }.
function readPe(buffer) {
  if (buffer.length < 0x40 || buffer.readUInt16LE(0) !== 0x5a4d) throw new PeError('not a PE file');
  const r = reader(buffer);
  const pe = r.u32(0x3c);
  if (r.u32(pe) !== PE_SIGNATURE) throw new PeError('not a PE file');
  const machine = r.u16(pe + 4);
  const sectionCount = r.u16(pe + 6);
  const optionalSize = r.u16(pe + 20);
  const optional = pe + 24;
  const format = OPTIONAL_MAGIC[r.u16(optional)];
  if (!format) throw new PeError('unknown PE optional header');
  const directories = optional + (format === 'PE32+' ? 112 : 96);
  const directoryCount = r.u32(directories - 4);
  const sections = Array.from({ length: sectionCount }, (_, i) => {
    const at = optional + optionalSize + i * 40;
    return { address: r.u32(at + 12), size: Math.max(r.u32(at + 8), r.u32(at + 16)), offset: r.u32(at + 20) };
  });
  const fileOffset = (rva) => {
    const section = sections.find((s) => rva >= s.address && rva < s.address + s.size);
    if (!section) throw new PeError('export table outside every section');
    return section.offset + (rva - section.address);
  };

  const ordinals = new Set();
  const exportRva = directoryCount > 0 ? r.u32(directories) : 0;
  if (exportRva === 0) return { machine, ordinals };
  const exports = fileOffset(exportRva);
  const base = r.u32(exports + 16);
  const functionCount = r.u32(exports + 20);
  if (functionCount > 0x10000) throw new PeError('implausible export table');
  const functions = fileOffset(r.u32(exports + 28));
  for (let i = 0; i < functionCount; i++) {
    if (r.u32(functions + 4 * i) !== 0) ordinals.add(base + i);
  }
  return { machine, ordinals };
}

module.exports = { readPe, PeError };
