'use strict';
// Control of the scripted stand-in library from JavaScript. koffi loads the
// same image that the addon binds (same file, so the loader hands back the
// already loaded module), and calls its control functions.
const path = require('path');
const { libraryFile } = require('./paths');

// Numbers JSON cannot carry, and byte strings, are sent in the forms the
// stand-in reads: "nan", "-0", "inf", "-inf", and <name>Hex members.
function encodeNumber(value) {
  if (Number.isNaN(value)) return 'nan';
  if (Object.is(value, -0)) return '-0';
  if (value === Infinity) return 'inf';
  if (value === -Infinity) return '-inf';
  return value;
}

function encode(value) {
  if (Array.isArray(value)) return value.map(encode);
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const [key, member] of Object.entries(value)) {
    if (member instanceof Uint8Array) out[`${key}Hex`] = Buffer.from(member).toString('hex');
    else if (key === 'value' && typeof member === 'number') out[key] = encodeNumber(member);
    else out[key] = encode(member);
  }
  return out;
}

function loadScripted(cwd = process.cwd()) {
  const koffi = require('koffi');
  const lib = koffi.load(path.resolve(cwd, 'lib', libraryFile));
  const configure = lib.func('int scripted_configure(const char*)');
  const journal = lib.func('const char* scripted_journal()');
  const reset = lib.func('void scripted_reset()');
  const lastError = lib.func('const char* scripted_last_error()');

  return {
    configure(scenario) {
      if (configure(JSON.stringify(encode(scenario))) !== 0) {
        throw new Error(`scenario refused: ${lastError()}`);
      }
    },
    // {calls: [[name, ...args]], overlaps, maxInside, inside}
    journal: () => JSON.parse(journal()),
    // The calls other than GetReading, the ones most tests look at.
    calls: () => JSON.parse(journal()).calls.filter((call) => call[0] !== 'GetReading'),
    reset: () => reset(),
  };
}

module.exports = { loadScripted };
