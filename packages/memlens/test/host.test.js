'use strict';
// Child processes that the suites start with process.execPath run in the
// host under test (Node, Bun, Deno or Windows node.exe), not in some other
// Node on the machine: what they check is then checked in that host.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function hostOf(proc, global) {
  if (typeof global.Deno !== 'undefined') return `deno ${global.Deno.version.deno}`;
  if (proc.versions.bun) return `bun ${proc.versions.bun}`;
  return `node ${proc.version} ${proc.platform}`;
}

test('a child started with process.execPath runs in this host', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'memlens-host-'));
  try {
    const script = path.join(dir, 'child.js');
    fs.writeFileSync(script, `process.stdout.write((${hostOf})(process, globalThis));`);
    const child = spawnSync(process.execPath, [script], { encoding: 'utf8' });
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout, hostOf(process, globalThis));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
