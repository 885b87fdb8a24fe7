'use strict';
// The documents the package ships link only to what the tarball holds, or
// to an absolute address: a relative link to a file left out of the package
// is dead for whoever reads the installed README.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { packageDir } = require('./support/paths');

const skip = process.platform === 'win32' && 'npm is run on the Linux side';

// The files `npm pack` puts into the tarball, relative to the package.
function packedFiles() {
  const out = execFileSync('npm', ['pack', '--dry-run', '--json', '--ignore-scripts'],
    { cwd: packageDir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return new Set(JSON.parse(out)[0].files.map((file) => file.path));
}

// Relative link targets of a Markdown text, anchors dropped.
function relativeLinks(markdown) {
  return [...markdown.matchAll(/\]\(([^)\s]+)\)/g)].map((match) => match[1])
    .filter((target) => !/^[a-z]+:/i.test(target) && !target.startsWith('#'))
    .map((target) => target.split('#')[0]);
}

test('the shipped documents link only to files the tarball holds', { skip }, () => {
  const packed = packedFiles();
  const documents = [...packed].filter((file) => file.endsWith('.md'));
  assert.ok(documents.includes('README.md') && documents.includes('TESTING.md'), documents.join(', '));
  const dead = [];
  for (const document of documents) {
    const text = fs.readFileSync(path.join(packageDir, document), 'utf8');
    for (const target of relativeLinks(text)) {
      const file = path.posix.normalize(path.posix.join(path.posix.dirname(document), target));
      if (!packed.has(file)) dead.push(`${document}: ${target}`);
    }
  }
  assert.deepEqual(dead, []);
});
