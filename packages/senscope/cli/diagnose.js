'use strict';
// Why init resolved false, told from the outside: the library file is
// missing, lacks entries the addon needs, or was found whole but could not be
// loaded or refused to open.
const fs = require('fs');
const { readElf, ElfError } = require('./elf-symbols');

const ENTRIES = [
  [564, 'OpenMonitor'], [712, 'CloseMonitor'], [945, 'GetDetailsText', 'optional'],
  [397, 'GetDeviceCount'], [268, 'RefreshDevice'], [538, 'GetDeviceName'], [871, 'GetReading'],
];
// ELF machine numbers of the architectures Node runs on.
const MACHINES = { ia32: 3, arm: 40, x64: 62, arm64: 183, riscv64: 243, ppc64: 21, s390x: 22, loong64: 258 };

function openFailure(environment) {
  const root = environment.SENSCOPE_ROOT;
  if (root) {
    let isFolder = false;
    try { isFolder = fs.statSync(root).isDirectory(); } catch { /* missing */ }
    if (!isFolder) return `open failed: SENSCOPE_ROOT=${root} is not a folder`;
  }
  return 'open failed: the system loader refused the file, or its OpenMonitor reported failure';
}

// A sentence naming the cause, for the library file at `file`.
function diagnoseInitFailure(file, environment = process.env) {
  let buffer;
  try {
    buffer = fs.readFileSync(file);
  } catch (error) {
    return error.code === 'ENOENT' ? 'not found' : `cannot be read (${error.code || error.message})`;
  }
  if (process.platform === 'win32') return openFailure(environment);
  let elf;
  try {
    elf = readElf(buffer);
  } catch (error) {
    if (error instanceof ElfError) return `open failed: not a shared object (${error.message})`;
    throw error;
  }
  if (MACHINES[process.arch] !== undefined && elf.machine !== MACHINES[process.arch]) {
    return `open failed: built for another architecture (ELF machine ${elf.machine}, this is ${process.arch})`;
  }
  const missing = ENTRIES.filter(([ordinal, , optional]) => !optional && !elf.symbols.has(`ordinal_${ordinal}`));
  if (missing.length) {
    return `missing entries: ${missing.map(([ordinal, name]) => `ordinal_${ordinal} (${name})`).join(', ')}`;
  }
  return openFailure(environment);
}

module.exports = { diagnoseInitFailure };
