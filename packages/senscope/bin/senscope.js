#!/usr/bin/env node
'use strict';
require('../cli/main').main(process.argv.slice(2)).then((code) => {
  process.exitCode = code;
}, (error) => {
  process.stderr.write(`senscope: ${error && error.stack ? error.stack : error}\n`);
  process.exitCode = 1;
});
