// An ES module consumer: the default export is the exports object.
import memlens, { getBuffer } from 'memlens';

const view: Buffer = memlens.getBuffer(0x1000, 16);
const first: number | undefined = getBuffer(0x1000, 1)[0];
void [view, first];
