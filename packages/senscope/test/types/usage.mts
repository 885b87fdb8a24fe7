// An ES module consumer: the default export is the exports object, whose
// one property is the same class as the named export.
import senscopeModule, { senscope, type StatusDocument, type Reading } from 'senscope';
import * as testing from 'senscope/testing';
import { libraryPath, missingReason } from 'senscope/library';
import { unitOf, quantityOf, LABEL_PATTERNS, QUANTITY_UNITS } from 'senscope/units';

const same: typeof senscope = senscopeModule.senscope;
const monitor = new same();
const readings: StatusDocument = JSON.parse(await monitor.status());
if (readings !== null) {
  for (const [device, values] of Object.entries(readings)) {
    const reading: number | 'Yes' | 'No' | null | undefined = values?.['Fan CPU'];
    console.log(device, reading, testing.standInDir);
  }
}
if (libraryPath !== null) await monitor.init(0x80040, { library: libraryPath });
else console.error(missingReason);
if (readings !== null) {
  for (const values of Object.values(readings)) {
    const reading: Reading | undefined = values?.['Fan CPU'];
    if (typeof reading === 'number') console.log(reading.toFixed(1));
  }
}
for (const pattern of LABEL_PATTERNS) {
  const unit: string = pattern.unit;
  if (pattern.pattern.test('Core 0 Load')) console.log(unit, QUANTITY_UNITS[pattern.quantity]);
}
const quantity: string | null = quantityOf('Fan CPU', 1180);
console.log(`${unitOf('Used Memory')} ${quantity ?? 'none'}`);
