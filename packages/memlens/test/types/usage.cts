// A CommonJS consumer.
import memlens = require('memlens');
import { getBuffer } from 'memlens';

const view: Buffer = getBuffer(0x1000, 16);
const same: typeof getBuffer = memlens.getBuffer;
void [view, same];
