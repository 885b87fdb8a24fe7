// ES module entry: the exports object of the one loaded native module (through
// index.js, so require and import share it), and its function by name.
import addon from './index.js';

export const { getBuffer } = addon;
export default addon;
