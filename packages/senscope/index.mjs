// ES module entry: the exports object of the one loaded native module (through
// index.js, so require and import share it), and its class by name.
import addon from './index.js';

export const { senscope } = addon;
export default addon;
