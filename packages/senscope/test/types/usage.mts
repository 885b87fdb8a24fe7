// An ES module consumer: the default export is the exports object, whose
// one property is the same class as the named export.
import senscopeModule, { senscope, type StatusDocument, type Reading } from 'senscope';
import * as testing from 'senscope/testing';
import { libraryDir, missingReason } from 'senscope/library';

const same: typeof senscope = senscopeModule.senscope;
const monitor = new same();
const readings: StatusDocument = JSON.parse(await monitor.status());
if (readings !== null) {
  for (const [device, values] of Object.entries(readings)) {
    const reading: number | 'Yes' | 'No' | null | undefined = values?.['Fan CPU'];
    console.log(device, reading, testing.standInDir);
  }
}
if (libraryDir !== null) process.chdir(libraryDir);
else console.error(missingReason);
if (readings !== null) {
  for (const values of Object.values(readings)) {
    const reading: Reading | undefined = values?.['Fan CPU'];
    if (typeof reading === 'number') console.log(reading.toFixed(1));
  }
}
