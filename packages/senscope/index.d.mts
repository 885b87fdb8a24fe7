// Types of the ES module entry (index.mjs): the class by name, and the
// exports object of the native module as the default export.
import * as addon from './index.js';

export { senscope, type StatusDocument, type Reading, type InitOptions } from './index.js';
declare const exportsObject: typeof addon;
export default exportsObject;
