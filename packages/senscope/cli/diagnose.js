'use strict';
// Why init resolved false, told from the outside: the library file is
// missing, is not a library of this system and architecture, lacks entries
// the addon needs, or was found whole but could not be loaded or refused to
// open.
const fs = require('fs');
const { readElf, ElfError } = require('./elf-symbols');
const { readPe, PeError } = require('./pe-exports');

const ENTRIES = [
  [564, 'OpenMonitor'], [712, 'CloseMonitor'], [945, 'GetDetailsText', 'optional'],
  [397, 'GetDeviceCount'], [268, 'RefreshDevice'], [538, 'GetDeviceName'], [871, 'GetReading'],
];
// ELF machine numbers of the architectures Node runs on.
const ELF_MACHINES = { ia32: 3, arm: 40, x64: 62, arm64: 183, riscv64: 243, ppc64: 21, s390x: 22, loong64: 258 };
// PE machine numbers.
const PE_MACHINES = { ia32: 0x14c, x64: 0x8664, arm64: 0xaa64, arm: 0x1c4 };

function openFailure(environment, platform) {
  const root = environment.SENSCOPE_ROOT;
  if (root && platform !== 'win32') {
    let isFolder = false;
    try { isFolder = fs.statSync(root).isDirectory(); } catch { /* missing */ }
    if (!isFolder) return `open failed: SENSCOPE_ROOT=${root} is not a folder`;
  }
  if (platform === 'win32') {
    return 'open failed: Windows refused to load the file (a DLL it needs may be missing), ' +
      'or its OpenMonitor reported failure';
  }
  return 'open failed: the system loader refused the file, or its OpenMonitor reported failure';
}

function missingEntries(has) {
  const missing = ENTRIES.filter(([ordinal, , optional]) => !optional && !has(ordinal));
  return missing.length ? missing : null;
}

function diagnoseElf(buffer) {
  let elf;
  try {
    elf = readElf(buffer);
  } catch (error) {
    if (error instanceof ElfError) return `open failed: not a shared object (${error.message})`;
    throw error;
  }
  if (ELF_MACHINES[process.arch] !== undefined && elf.machine !== ELF_MACHINES[process.arch]) {
    return `open failed: built for another architecture (ELF machine ${elf.machine}, this is ${process.arch})`;
  }
  const missing = missingEntries((ordinal) => elf.symbols.has(`ordinal_${ordinal}`));
  return missing && `missing entries: ${missing.map(([ordinal, name]) => `ordinal_${ordinal} (${name})`).join(', ')}`;
}

function diagnosePe(buffer) {
  let pe;
  try {
    pe = readPe(buffer);
  } catch (error) {
    if (error instanceof PeError) return `open failed: not a DLL (${error.message})`;
    throw error;
  }
  const expected = PE_MACHINES[process.arch];
  if (expected !== undefined && pe.machine !== expected) {
    return `open failed: built for another architecture (PE machine 0x${pe.machine.toString(16)}, this is ${process.arch})`;
  }
  const missing = missingEntries((ordinal) => pe.ordinals.has(ordinal));
  return missing && `missing entries: ${missing.map(([ordinal, name]) => `ordinal ${ordinal} (${name})`).join(', ')}`;
}

// What is wrong with the file itself, or null for a readable library of this
// system and architecture with every entry the addon needs.
function fileProblem(file, platform = process.platform) {
  let buffer;
  try {
    buffer = fs.readFileSync(file);
  } catch (error) {
    if (error.code === 'ENOENT') return 'not found';
    if (error.code === 'EISDIR') return 'a folder, not a library file';
    return `cannot be read (${error.code || error.message})`;
  }
  return (platform === 'win32' ? diagnosePe(buffer) : diagnoseElf(buffer)) || null;
}

// A sentence naming the cause, for the library file at `file` on `platform`.
function diagnoseInitFailure(file, environment = process.env, platform = process.platform) {
  return fileProblem(file, platform) || openFailure(environment, platform);
}

// The whole message: the library, the cause and, on Windows, the other choice.
function initFailureMessage(file, { environment = process.env, platform = process.platform } = {}) {
  const other = platform === 'win32'
    ? "; the vendor's library is the other choice: name its file with --library or SENSCOPE_LIBRARY" : '';
  return `cannot use the monitoring library ${file}: ${diagnoseInitFailure(file, environment, platform)}${other}`;
}

module.exports = { diagnoseInitFailure, initFailureMessage, fileProblem, openFailure };
