// Type-checks consumer files against the packages' declarations with the
// TypeScript compiler API (in-process, so it runs in any host), the way a
// project with "module": "node16" sees them: .cts files as CommonJS, .mts
// files as ES modules, the packages resolved through their "exports".
'use strict';
const path = require('path');
const ts = require('typescript');

const root = path.resolve(__dirname, '..');

const options = {
  strict: true,
  noEmit: true,
  target: ts.ScriptTarget.ES2022,
  module: ts.ModuleKind.Node16,
  moduleResolution: ts.ModuleResolutionKind.Node16,
  types: ['node'],
  typeRoots: [path.join(root, 'node_modules', '@types')],
};

// The diagnostics of each file, as { file, line (1-based), message };
// `extra` adds compiler options (allowJs and checkJs for JavaScript files).
function typeErrors(files, extra = {}) {
  const program = ts.createProgram(files, { ...options, ...extra });
  return ts.getPreEmitDiagnostics(program).map((d) => ({
    file: d.file ? d.file.fileName : null,
    line: d.file ? d.file.getLineAndCharacterOfPosition(d.start).line + 1 : 0,
    message: ts.flattenDiagnosticMessageText(d.messageText, '\n'),
  }));
}

// The 1-based numbers of the lines of `text` that end in the comment `// error`.
function markedLines(text) {
  return text.split('\n').flatMap((line, i) => (/\/\/ error\s*$/.test(line) ? [i + 1] : []));
}

// The two checks of a package's declarations, as node:test cases: the usage
// files of `typesDir` (usage.cts, usage.mts) compile cleanly, and misuse.mts
// has errors on exactly the lines marked "// error".
function declarationTests(typesDir) {
  const { test } = require('node:test');
  const assert = require('node:assert/strict');
  const fs = require('fs');

  test('the declarations accept a CommonJS and an ES module consumer', () => {
    const errors = typeErrors(['usage.cts', 'usage.mts'].map((name) => path.join(typesDir, name)));
    assert.deepEqual(errors, []);
  });

  test('the declarations refuse each misuse, and nothing else', () => {
    const file = path.join(typesDir, 'misuse.mts');
    const errorLines = [...new Set(typeErrors([file]).map((error) => error.line))].sort((a, b) => a - b);
    const expected = markedLines(fs.readFileSync(file, 'utf8'));
    assert.ok(expected.length > 0);
    assert.deepEqual(errorLines, expected);
  });
}

module.exports = { typeErrors, markedLines, declarationTests };
