// Run inside a fresh project that installed the packed tarballs: what a user
// does first, through the package names only. Prints one line per check and
// exits non-zero on the first failure.
//
//   EXPECTED_STATUS='<status text>' node installed-check.cjs
'use strict';
const assert = require('assert/strict');

async function main() {
  const expected = process.env.EXPECTED_STATUS;
  const senscopeExports = require('senscope');
  const memlensExports = require('memlens');
  assert.deepEqual(Reflect.ownKeys(senscopeExports), ['senscope']);
  assert.deepEqual(Reflect.ownKeys(memlensExports), ['getBuffer']);

  const senscopeModule = await import('senscope');
  const memlensModule = await import('memlens');
  assert.equal(senscopeModule.senscope, senscopeExports.senscope);
  assert.equal(senscopeModule.default, senscopeExports);
  assert.equal(memlensModule.getBuffer, memlensExports.getBuffer);
  assert.equal(memlensModule.default, memlensExports);
  console.log('require and import give the same exports');

  const testing = require('senscope/testing');
  const monitor = new senscopeExports.senscope();
  assert.equal(await monitor.init(0, { library: testing.libraryPath }), true, 'init through the packed stand-in');
  const text = await monitor.status();
  assert.equal(text, expected);
  monitor.deInit();
  console.log(`init and a status pass through the packed stand-in: ${text}`);

  const { unitOf, quantityOf } = require('senscope/units');
  assert.deepEqual([unitOf('Core 0 Load'), quantityOf('Used Memory')], ['%', 'Memory']);
  console.log('senscope/units tells units from labels');

  const koffi = require('koffi');
  const block = koffi.alloc('uint8_t', 4);
  koffi.encode(block, 'uint8_t', [1, 2, 3, 4], 4);
  const view = memlensExports.getBuffer(Number(koffi.address(block)), 4);
  assert.deepEqual([...view], [1, 2, 3, 4]);
  view[0] = 9;
  assert.equal(koffi.decode(block, 'uint8_t', 4)[0], 9, 'the view writes the native memory');
  console.log('getBuffer views native memory in place');
  console.log(`installed packages work in ${process.release.name} ${process.version} on ${process.platform}-${process.arch}`);
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exitCode = 1;
});
