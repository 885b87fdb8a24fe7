// Named and default imports of the installed packages, as an ES module
// (run by Node and by Deno inside the fresh project).
import assert from 'node:assert/strict';
import senscopeModule, { senscope } from 'senscope';
import memlensModule, { getBuffer } from 'memlens';

assert.equal(senscopeModule.senscope, senscope);
assert.deepEqual(Reflect.ownKeys(senscopeModule), ['senscope']);
assert.equal(memlensModule.getBuffer, getBuffer);
assert.deepEqual(Reflect.ownKeys(memlensModule), ['getBuffer']);
assert.equal(new senscope().spec(), true);
assert.equal(getBuffer(0, 0).length, 0);
console.log('named and default imports work');
