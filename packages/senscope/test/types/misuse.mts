// Misuses that the declarations must refuse, one per line marked "error".
import senscopeModule, { senscope, type StatusDocument } from 'senscope';
import { libraryPath } from 'senscope/library';
import { explainInitFailure } from 'senscope/diagnose';
import { unitOf, quantityOf } from 'senscope/units';

const monitor = new senscope();
monitor.init('5'); // error
monitor.init(); // error
monitor.init(0, { library: 5 }); // error
monitor.init(0, 'lib/Telvano64.so'); // error
const notBoolean: string = await monitor.init(0); // error
const notText: number = await monitor.status(); // error
monitor.setStatusFilter(42); // error
monitor.setMaxSensorTimeout('500'); // error
const notTrue: false = monitor.spec(); // error
monitor.reset(); // error
const wrong: StatusDocument = { Board: { T: 'Maybe' } }; // error
const noSuchExport = senscopeModule.getBuffer; // error
senscope(); // error
monitor.init(0, { library: libraryPath }); // error
declare const parsed: NonNullable<StatusDocument>;
const notNull: number | 'Yes' | 'No' = parsed['Board']!['Temperature 1']; // error
explainInitFailure(42); // error
unitOf(5); // error
const notQuantity: number = quantityOf('Fan CPU'); // error
const noReason: number = explainInitFailure().cause; // error
void [notBoolean, notText, notTrue, wrong, noSuchExport, notNull, noReason, notQuantity];
