// Misuses that the declarations must refuse, one per line marked "error".
import memlens, { getBuffer } from 'memlens';

getBuffer(0x1000n, 16); // error
getBuffer(0x1000); // error
getBuffer('0x1000', 16); // error
const text: string = getBuffer(0x1000, 16); // error
memlens.senscope; // error
