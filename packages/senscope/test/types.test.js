'use strict';
// The package's TypeScript declarations, checked with the compiler against
// the consumer files in types/; and the apps in types/run/, which are
// type-checked (JavaScript with checkJs, strict) and then run as they are,
// so that what the types allow runs and what runs is typed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { declarationTests, typeErrors } = require('../../../scripts/typecheck');
const { libraryDir } = require('../library');

declarationTests(path.join(__dirname, 'types'));

const runDir = path.join(__dirname, 'types', 'run');
const apps = ['first-contact.mjs', 'first-contact.cjs'].map((name) => path.join(runDir, name));
const shipped = `shipped library: ${libraryDir === null ? 'none' : 'found'}`;
const expected = {
  'first-contact.mjs': [shipped, 'stand-in: found, scenario from SENSCOPE_SCRIPTED_SCENARIO',
    '{"Board A":{"CPU":41.5,"Fan CPU":1180.0,"Throttling":"No","Vcore":null}}', 'CPU: 41.5', 'Fan CPU: 1180.0', 'Throttling: No', 'Vcore: no value'],
  'first-contact.cjs': [shipped, 'Vcore: no value', 'inited: true, spec: true, deInit: true'],
};

test('the first-contact apps type-check strictly, run, and what they read is a StatusDocument', () => {
  assert.deepEqual(typeErrors(apps, { allowJs: true, checkJs: true }), []);
  const outputs = {};
  for (const app of apps) {
    const { status, stdout, stderr } = spawnSync(process.execPath, [app], {
      cwd: runDir,
      env: { ...process.env, SENSCOPE_SCRIPTED_SCENARIO: path.join(runDir, 'scenario.json') },
      encoding: 'utf8',
      timeout: 60000,
    });
    assert.equal(status, 0, stderr);
    outputs[path.basename(app)] = stdout.trimEnd().split(/\r?\n/);
    assert.deepEqual(outputs[path.basename(app)], expected[path.basename(app)], app);
  }
  // The document as the addon gave it, NaN included, must be a StatusDocument.
  // Named for this run: hosts of the matrix run this file side by side.
  const check = path.join(runDir, `document-check-${process.pid}-${Date.now()}.mts`);
  fs.writeFileSync(check, `import type { StatusDocument } from 'senscope';\n` +
    `export const doc: StatusDocument = ${outputs['first-contact.mjs'][2]};\n`);
  try {
    assert.deepEqual(typeErrors([check]), []);
  } finally {
    fs.rmSync(check);
  }
});
