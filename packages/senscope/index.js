'use strict';
// The native module's exports, handed back unchanged: its only property is the
// class "senscope". index.mjs hands out this same object to ES modules.
module.exports = require('./load-addon').loadAddon(__dirname, 'senscope');
