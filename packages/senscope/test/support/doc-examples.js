'use strict';
// Runs the examples of a Markdown document as written. Markers in HTML
// comments (invisible on the rendered page) tie the code blocks together:
//
//   <!-- file: app.js -->   the next block is saved as app.js
//   <!-- run -->            each line of the next block is run: `node FILE`,
//                           with VAR=value assignments before it ($PWD is
//                           the example's folder)
//   <!-- output -->         the next block is what the last run printed,
//                           on any machine
//   <!-- output: stand-in --> the same, for an example that runs against
//                           the scripted stand-in
//   <!-- output: real machine --> the next block is what the last run
//                           printed on some machine: each of its lines, with
//                           any number in it, is a line of the output (a
//                           line "..." stands for lines left out)
//   <!-- not run: why -->   the next block is left alone (it needs Electron)
//
// Every JavaScript block must carry one of the markers `file` or `not run`.
//
// The examples run in a fresh folder whose node_modules holds both packages
// (copied from this tree, as installed) and koffi.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { packageDir } = require('./paths');

const MARKER = /^<!-- (file: (\S+)|run|output(?:: (stand-in|real machine))?|not run: .+) -->$/;
const JS_FENCE = /^\s*```(js|mjs|cjs|javascript|ts)\s*$/;
const FENCE = /^(\s*)```/;

// { steps: [{ kind: 'file', name, text } | { kind: 'run', lines, line } |
// { kind: 'output', text, from: 'any machine' | 'stand-in' | 'real machine' }], unmarked: line numbers of JavaScript blocks
// without a marker }
function examplesOf(markdown) {
  const steps = [];
  const unmarked = [];
  const lines = markdown.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const marker = MARKER.exec(lines[i].trim());
    if (!marker) {
      if (JS_FENCE.test(lines[i])) unmarked.push(i + 1);
      if (FENCE.test(lines[i])) {
        // Past the block: its lines are no markers.
        do i++; while (i < lines.length && !/^\s*```\s*$/.test(lines[i]));
      }
      continue;
    }
    let start = i + 1;
    while (start < lines.length && lines[start].trim() === '') start++;
    if (!FENCE.test(lines[start] || '')) throw new Error(`line ${i + 1}: ${lines[i].trim()} is not followed by a code block`);
    let end = start + 1;
    while (end < lines.length && !/^\s*```\s*$/.test(lines[end])) end++;
    const text = lines.slice(start + 1, end).join('\n') + '\n';
    if (marker[2]) steps.push({ kind: 'file', name: marker[2], text });
    else if (marker[1].startsWith('not run')) { /* left alone */ } else if (marker[1] === 'run') steps.push({ kind: 'run', lines: text.trim().split('\n'), line: i + 1 });
    else steps.push({ kind: 'output', text, from: marker[3] || 'any machine' });
    i = end;
  }
  return { steps, unmarked };
}

// Files of a package folder that an install does not have.
const NOT_INSTALLED = new Set(['build', 'test', 'src', 'monitors', 'node_modules', 'docs', 'CMakeLists.txt']);

// node_modules for the examples, as an install has it: copies of senscope
// and memlens with their binaries; node-gyp-build and koffi as this process
// finds them.
function exampleFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-docs-'));
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'commonjs' }));
  for (const pkg of ['senscope', 'memlens']) {
    const source = path.join(packageDir, '..', pkg);
    fs.cpSync(source, path.join(dir, 'node_modules', pkg), {
      recursive: true,
      filter: (file) => !NOT_INSTALLED.has(path.relative(source, file).split(path.sep)[0]),
    });
  }
  for (const pkg of ['node-gyp-build', 'koffi']) {
    fs.mkdirSync(path.join(dir, 'node_modules', pkg));
    fs.writeFileSync(path.join(dir, 'node_modules', pkg, 'package.json'), JSON.stringify({ name: pkg, main: 'index.js' }));
    fs.writeFileSync(path.join(dir, 'node_modules', pkg, 'index.js'),
      `module.exports = require(${JSON.stringify(require.resolve(pkg))});\n`);
  }
  return dir;
}

const RUN_LINE = /^((?:[A-Z_]+=\S+\s+)*)node\s+(\S+)((?:\s+\S+)*)$/;

// Runs one `node FILE` line in dir with the host running the tests; env
// holds the defaults (the scenario) that the line's assignments override.
function runLine(line, dir, env, spawnSync) {
  const match = RUN_LINE.exec(line.trim());
  if (!match) throw new Error(`cannot run "${line}": only [VAR=value ...] node FILE [args] lines are run`);
  const assigned = Object.fromEntries(match[1].trim().split(/\s+/).filter(Boolean).map((pair) => {
    const at = pair.indexOf('=');
    return [pair.slice(0, at), pair.slice(at + 1).replace(/\$PWD/g, dir).replace(/\//g, path.sep)];
  }));
  return spawnSync(process.execPath, [match[2], ...match[3].trim().split(/\s+/).filter(Boolean)],
    { cwd: dir, env: { ...process.env, ...env, ...assigned }, encoding: 'utf8', timeout: 60000 });
}

// Whether a real machine's output has the shape of the one shown: each shown
// line but "...", its numbers standing for any number, is a line of it.
// Answers the shown lines it lacks.
function missingLines(shown, printed) {
  const NUMBER = /-?\d+(?:\.\d+)?(?:e[-+]?\d+)?/g;
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const lines = printed.replace(/\r\n/g, '\n').split('\n');
  return shown.split('\n').filter((line) => line !== '' && line.trim() !== '...').filter((line) => {
    const parts = line.split(NUMBER).map(escape);
    const pattern = new RegExp(`^${parts.join(NUMBER.source)}$`);
    return !lines.some((printedLine) => pattern.test(printedLine));
  });
}

module.exports = { examplesOf, exampleFolder, runLine, missingLines };
