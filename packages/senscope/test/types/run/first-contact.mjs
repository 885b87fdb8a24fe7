// @ts-check
// An ES module app's first contact, type-checked against the declarations
// and run as it is: every import by name, the stand-in found through
// senscope/testing, one status pass read as a StatusDocument.
import { senscope } from 'senscope';
import { standInDir, libraryPath, scenarioVariable } from 'senscope/testing';
import { libraryDir, missingReason } from 'senscope/library';

console.log(`shipped library: ${libraryDir === null ? 'none' : 'found'}`);
if (libraryDir === null) console.error(missingReason);
console.log(`stand-in: ${libraryPath.startsWith(standInDir) ? 'found' : 'elsewhere'}, scenario from ${scenarioVariable}`);

const monitor = new senscope();
if (await monitor.init(0x80040, { library: libraryPath })) {
  const text = await monitor.status();
  console.log(text);
  /** @type {import('senscope').StatusDocument} */
  const doc = JSON.parse(text);
  const board = doc?.['Board A'] ?? {};
  for (const [label, reading] of Object.entries(board)) {
    // A NaN or infinite value comes out as null.
    console.log(`${label}: ${reading === null ? 'no value' : typeof reading === 'number' ? reading.toFixed(1) : reading}`);
  }
  monitor.deInit();
}
