'use strict';
// The native module's exports, handed back unchanged: its only property is
// getBuffer. The build puts one binary per platform under build/.
module.exports = require(`./build/${process.platform}-${process.arch}/memlens.node`);
