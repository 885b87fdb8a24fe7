// Files that both packages ship, kept once here and copied into each package
// by the build (scripts/build.js, which npm install runs), so that each
// package's folder, and so its tarball, holds its own copy and stands alone.
// The copies are build outputs: ignored by git, and checked against these
// sources byte for byte by a test (packages/memlens/test/loader.test.js).
//
//   node scripts/package-files            copy them into the packages
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const packages = ['senscope', 'memlens'];
// File names, the same in this folder and in each package's.
const files = ['load-addon.js'];

const source = (file) => path.join(__dirname, file);

// Every copy under `base`, the repository root or a staged copy of it:
// { file, source, copy }.
function copies(base = root) {
  return packages.flatMap((pkg) => files.map((file) => ({
    file, source: source(file), copy: path.join(base, 'packages', pkg, file),
  })));
}

// Writes every copy that is missing or differs from its source; returns the
// ones written. A copy is replaced through a temporary file, so that a
// process loading it meanwhile never reads half of one.
function copyPackageFiles(base = root) {
  const written = [];
  for (const { source: from, copy } of copies(base)) {
    const bytes = fs.readFileSync(from);
    let current = null;
    try {
      current = fs.readFileSync(copy);
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
    if (current && current.equals(bytes)) continue;
    const partial = `${copy}.${process.pid}.partial`;
    fs.writeFileSync(partial, bytes);
    fs.renameSync(partial, copy);
    written.push(copy);
  }
  return written;
}

// The copies that are not there (a checkout not built since, or from before
// the copies left git), relative to `base`.
function missingCopies(base = root) {
  return copies(base).filter(({ copy }) => !fs.existsSync(copy)).map(({ copy }) => path.relative(base, copy));
}

module.exports = { copies, copyPackageFiles, missingCopies };

if (require.main === module) {
  for (const copy of copyPackageFiles()) console.log(`copied ${path.relative(root, copy)}`);
}
