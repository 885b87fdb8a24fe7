#!/usr/bin/env node
'use strict';
// A reader that stops early (senscope watch | head) ends the command quietly.
process.stdout.on('error', (error) => {
  if (error.code !== 'EPIPE') throw error;
  process.exit(0);
});
require('../cli/main').main(process.argv.slice(2)).then((code) => {
  process.exitCode = code;
}, (error) => {
  process.stderr.write(`senscope: ${error && error.stack ? error.stack : error}\n`);
  process.exitCode = 1;
});
