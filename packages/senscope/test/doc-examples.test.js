'use strict';
// Every example of the READMEs and of TESTING.md runs as written and prints
// what the text says it prints (see support/doc-examples.js for the markers):
// an output from the stand-in, or one that holds on any machine, exactly;
// one from a real machine by its shape, against the library this tree ships.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { packageDir } = require('./support/paths');
const { examplesOf, exampleFolder, runLine, missingLines } = require('./support/doc-examples');
const shipped = require('../library');

const root = path.resolve(packageDir, '..', '..');
const documents = ['README.md', 'packages/senscope/README.md', 'packages/senscope/TESTING.md',
  'packages/memlens/README.md'];
const read = (document) => fs.readFileSync(path.join(root, document), 'utf8');

for (const document of documents) {
  test(`${document}: every example runs as written and prints what it says`, () => {
    const { steps, unmarked } = examplesOf(read(document));
    assert.deepEqual(unmarked, [], 'lines of JavaScript blocks that are neither run nor marked "not run"');
    assert.ok(steps.some((step) => step.kind === 'run'), 'the document has examples to run');
    const dir = exampleFolder();
    try {
      let last;
      for (const step of steps) {
        if (step.kind === 'file') {
          fs.mkdirSync(path.dirname(path.join(dir, step.name)), { recursive: true });
          fs.writeFileSync(path.join(dir, step.name), step.text);
        } else if (step.kind === 'run') {
          for (const line of step.lines) {
            last = { line, ...runLine(line, dir, {}, spawnSync) };
            assert.equal(last.status, 0, `${document}:${step.line}: ${line}\n${last.stdout}${last.stderr}`);
          }
        } else {
          assert.ok(last, `${document}: an output block before any run`);
          if (step.from === 'real machine') {
            assert.ok(shipped.libraryPath, `a real machine's output needs the shipped library: ${shipped.missingReason}`);
            assert.deepEqual(missingLines(step.text, last.stdout), [],
              `${document}: lines missing from what "${last.line}" prints:\n${last.stdout}`);
          } else {
            assert.equal(last.stdout.replace(/\r\n/g, '\n'), step.text, `${document}: what "${last.line}" prints`);
          }
        }
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
