#!/usr/bin/env node
'use strict';
// A reader that stops early (senscope watch | head) ends the command quietly;
// any other failure to write (a full disk) ends it with that one message.
process.stdout.on('error', (error) => {
  if (error.code === 'EPIPE') process.exit(0);
  process.stderr.write(`senscope: cannot write the output (${error.message})\n`);
  process.exit(1);
});
require('../cli/main').main(process.argv.slice(2)).then((code) => {
  process.exitCode = code;
}, (error) => {
  process.stderr.write(`senscope: ${error && error.stack ? error.stack : error}\n`);
  process.exitCode = 1;
});
