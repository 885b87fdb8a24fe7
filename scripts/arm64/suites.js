// The test files that run in the arm64 Node under qemu. Emulation makes a
// suite several times slower, so these are the ones that prove the arm64
// build: both addons load (also in Workers and through their ES entries),
// the class and its promises, status documents and details through the
// scripted stand-in, getBuffer, the loader, and the Linux monitoring library
// on fake trees (the arm64 naming of CPUs among them) and on this machine.
// The command's suites, the serve page, bundlers, types and stress runs are
// JavaScript that does not differ by architecture; they run on x64.
//
// memlens's bad-input table is left out: it expects the user address space
// to end at 2^47, which holds on x64 only.
'use strict';
const path = require('path');
const { root } = require('../test-files');

const files = {
  senscope: ['module', 'init', 'status', 'details', 'library', 'linux-library', 'linux-scans', 'linux-machine',
    'unshipped-platforms'],
  memlens: ['buffer', 'copy', 'environments', 'host', 'loader'],
};

const emulatedTestFiles = (pkg) => files[pkg].map((name) => path.join(root, 'packages', pkg, 'test', `${name}.test.js`));

module.exports = { emulatedTestFiles };
