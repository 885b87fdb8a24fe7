#!/usr/bin/env node
// The main job until real sensors arrive: loads both addons and shows what
// they do. The sensor addon runs against the scripted stand-in library with
// a small demonstration scenario (scripts/demo-scenario.json).
'use strict';
const path = require('path');
const koffi = require('koffi');

const root = path.resolve(__dirname, '..');
const platform = `${process.platform}-${process.arch}`;
const libraryFile = process.platform === 'win32' ? 'Telvano64.dll' : 'Telvano64.so';
const standIn = path.join(root, 'packages', 'senscope', 'prebuilds', platform, 'monitors', 'scripted');

const { senscope } = require(path.join(root, 'packages', 'senscope'));
const { getBuffer } = require(path.join(root, 'packages', 'memlens'));

async function showSensors() {
  // The library path is relative: the loader finds it from the current directory.
  process.chdir(standIn);
  const control = koffi.load(path.join(standIn, 'lib', libraryFile));
  const configure = control.func('int scripted_configure(const char*)');
  configure(JSON.stringify(require('./demo-scenario.json')));

  const monitor = new senscope();
  const pending = monitor.status();  // asked before init: it waits for it
  console.log('init ->', await monitor.init(0x80040));
  console.log('details ->', await monitor.details());
  console.log('first status ->', await pending);
  console.log('next status ->', await monitor.status());
  console.log('  (fans named by CPU, Pump, System or Chassis get a "Fan " key; the GPU fan',
    'flag without a Yes/No unit is dropped; the S.M.A.R.T. disk is read in the first',
    'pass only)');
  monitor.deInit();
}

function showBuffer() {
  // Memory that stays allocated for the rest of the process, as the view
  // needs it to.
  const native = koffi.alloc('uint8_t', 8);
  const address = Number(koffi.address(native));
  const view = getBuffer(address, 8);
  view.write('memlens!');
  const readBack = koffi.decode(native, 'char', 8);
  console.log(`getBuffer(0x${address.toString(16)}, 8) -> a Buffer over native memory;`,
    `written through it, native memory now reads "${readBack}"`);
}

showSensors()
  .then(showBuffer)
  .catch((error) => {
    console.error(error);
    process.exit(1);
  });
