'use strict';
// The command line: a command and its options, checked before anything runs.
const { parseArgs } = require('util');
const { libraryName } = require('./library-location');

const onWindows = process.platform === 'win32';
const ENVIRONMENT_ROOT = onWindows ? '' : `  SENSCOPE_ROOT     the folder the Linux library reads sysfs and procfs under
                    (default /)
`;
const VENDOR = onWindows ? `
                    The vendor's Telvano64.dll is the other choice.` : '';

const USAGE = `Usage: senscope <command> [options]

Commands:
  status            print every device and reading as a table
  details           print the monitoring library's details text
  watch             redraw the table every interval, marking changed values,
                    until Ctrl-C

Options:
  --json            status, watch: print the status document (JSON) as is
  --interval <ms>   status: how long to sample loads and rates (default 500)
                    watch: time between tables (default 1000)
  --count <n>       watch: stop after n tables
  --library <path>  the monitoring library to use: a folder holding
                    lib/${libraryName}, or the file itself under any name
                    (default: $SENSCOPE_LIBRARY, else the one shipped)${VENDOR}
  -h, --help        show this text

Environment:
  SENSCOPE_LIBRARY  as --library
${ENVIRONMENT_ROOT}  NO_COLOR          no colour even on a terminal
`;

class UsageError extends Error {}

const COMMANDS = ['status', 'details', 'watch'];
const DEFAULT_INTERVAL = { status: 500, watch: 1000 };

function positiveInteger(name, text, max) {
  if (!/^\d+$/.test(text) || Number(text) < 1 || Number(text) > max) {
    throw new UsageError(`--${name} takes a whole number from 1 to ${max}, not "${text}"`);
  }
  return Number(text);
}

// { command, json, interval, count, library, help }; a UsageError for
// anything it cannot take.
function parseOptions(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      strict: true,
      options: {
        json: { type: 'boolean' },
        interval: { type: 'string' },
        count: { type: 'string' },
        library: { type: 'string' },
        help: { type: 'boolean', short: 'h' },
      },
    });
  } catch (error) {
    // parseArgs explains at length; the first sentence is enough above the usage.
    throw new UsageError(String(error.message).split(/\. (?=[A-Z])/)[0].replace(/\.$/, ''));
  }
  const { values, positionals } = parsed;
  if (values.help) return { help: true };
  if (positionals.length !== 1 || !COMMANDS.includes(positionals[0])) {
    throw new UsageError(positionals.length ? `unknown command "${positionals.join(' ')}"` : 'no command given');
  }
  const command = positionals[0];
  if (command === 'details' && (values.json || values.interval !== undefined)) {
    throw new UsageError('details takes no --json or --interval');
  }
  if (command !== 'watch' && values.count !== undefined) throw new UsageError('--count is for watch only');
  if (values.library === '') throw new UsageError('--library needs a path');
  return {
    command,
    json: Boolean(values.json),
    interval: values.interval === undefined ? DEFAULT_INTERVAL[command]
      : positiveInteger('interval', values.interval, 3600000),
    count: values.count === undefined ? 0 : positiveInteger('count', values.count, 1000000),
    library: values.library,
  };
}

module.exports = { parseOptions, UsageError, USAGE };
