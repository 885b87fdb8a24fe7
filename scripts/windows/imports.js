// Checks that the Windows binaries import only system DLLs: the mingw runtime
// must be linked in statically (a user's machine has no libstdc++-6.dll), and
// Node-API must not be a plain import of "node.exe" (that would fail under any
// host with another name; it is delay-loaded and bound by the host hook).
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const systemDlls = /^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|shell32|ole32|oleaut32|ws2_32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$/i;

function binaries(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return binaries(file);
    return /\.(node|dll)$/i.test(entry.name) ? [file] : [];
  });
}

function importedDlls(file) {
  const dump = execFileSync('x86_64-w64-mingw32-objdump', ['-p', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  return [...dump.matchAll(/^\s*DLL Name: (\S+)\s*$/gm)].map((m) => m[1]);
}

function checkImports(dirs) {
  const files = dirs.flatMap(binaries);
  const addons = files.filter((file) => file.endsWith('.node'));
  if (addons.length === 0) return { ok: false, detail: 'no .node files built' };
  const problems = [];
  for (const file of files) {
    const bad = importedDlls(file).filter((dll) => !systemDlls.test(dll));
    if (bad.length) problems.push(`${path.basename(file)} imports ${bad.join(', ')}`);
  }
  return problems.length === 0
    ? { ok: true, detail: `${files.length} binaries import system DLLs only` }
    : { ok: false, detail: problems.join('; ') };
}

module.exports = { checkImports };
