// Checks that every native file of a Linux build folder is an ELF object for
// the expected machine (e_machine of the ELF header), so that no x64 binary
// ends up where an arm64 Node loads from, nor the other way round.
'use strict';
const fs = require('fs');
const path = require('path');

const MACHINES = { x64: 62, arm64: 183 };

function nativeFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return nativeFiles(file);
    return /\.(node|so)$/.test(entry.name) ? [file] : [];
  });
}

// The Node architecture name of an ELF file's machine, "not ELF", or the
// machine number where it is none of ours.
function elfArch(file) {
  const header = Buffer.alloc(20);
  const fd = fs.openSync(file, 'r');
  try {
    fs.readSync(fd, header, 0, 20, 0);
  } finally {
    fs.closeSync(fd);
  }
  if (header.readUInt32BE(0) !== 0x7f454c46) return 'not ELF';
  const machine = header[5] === 2 ? header.readUInt16BE(18) : header.readUInt16LE(18);
  return Object.keys(MACHINES).find((arch) => MACHINES[arch] === machine) || `machine ${machine}`;
}

// { ok, detail } for the .node and .so files under `dirs`, which must all be
// for `arch`.
function checkMachines(dirs, arch) {
  const files = dirs.flatMap(nativeFiles);
  if (files.length === 0) return { ok: false, detail: 'no .node or .so files built' };
  const wrong = files.map((file) => [file, elfArch(file)]).filter(([, found]) => found !== arch);
  if (wrong.length) return { ok: false, detail: wrong.map(([file, found]) => `${file} is ${found}`).join('; ') };
  return { ok: true, detail: `${files.length} files, all ${arch} ELF` };
}

module.exports = { elfArch, checkMachines };
