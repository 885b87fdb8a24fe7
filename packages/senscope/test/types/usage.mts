// An ES module consumer: the default export is the exports object, whose
// one property is the same class as the named export.
import senscopeModule, { senscope, type StatusDocument } from 'senscope';
import * as testing from 'senscope/testing';

const same: typeof senscope = senscopeModule.senscope;
const monitor = new same();
const readings: StatusDocument = JSON.parse(await monitor.status());
if (readings !== null) {
  for (const [device, values] of Object.entries(readings)) {
    const reading: number | 'Yes' | 'No' | undefined = values?.['Fan CPU'];
    console.log(device, reading, testing.standInDir);
  }
}
