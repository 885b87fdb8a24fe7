// A CommonJS consumer: require and the named class give the same types.
import senscopeModule = require('senscope');
import { senscope, type StatusDocument } from 'senscope';
import { standInDir, libraryPath, scenarioVariable } from 'senscope/testing';
import shipped = require('senscope/library');
import { explainInitFailure, libraryCandidates, type InitFailure } from 'senscope/diagnose';

const Monitor: typeof senscope = senscopeModule.senscope;
const monitor = new Monitor();

async function poll(): Promise<number | 'Yes' | 'No' | null | undefined> {
  const inited: boolean = await monitor.init(0x80040);
  const named: boolean = await monitor.init(0x80040, { library: 'lib/Telvano64.so' });
  void named;
  if (!inited) {
    const why: InitFailure = explainInitFailure();
    const named: string = explainInitFailure('lib/Telvano64.dll').cause;
    const tried: string[] = libraryCandidates();
    void [why.library, why.message, named, tried];
  }
  const flag: boolean = monitor.isInited();
  const text: string = await monitor.status();
  const details: string = await monitor.details();
  const always: true = monitor.spec();
  const closed: true = monitor.deInit();
  const nothing: undefined = monitor.setStatusFilter('Board');
  monitor.setMaxSensorTimeout(500);
  monitor.setLogHandler(() => {});
  monitor.setLogHandler();
  const doc = JSON.parse(text) as StatusDocument;
  void [inited, flag, details, always, closed, nothing];
  return doc?.['Board']?.['Temperature 1'];
}

const where: string[] = [standInDir, libraryPath];
const folder: string | null = shipped.libraryDir;
const why: string = shipped.missingReason ?? `found at ${shipped.libraryPath}`;
const variable: 'SENSCOPE_SCRIPTED_SCENARIO' = scenarioVariable;
void [poll, where, variable, folder, why];
