'use strict';
// The command line: a command and its options, checked before anything runs.
const { parseArgs } = require('util');

const USAGE = `Usage: senscope <command> [options]

Commands:
  status            print every device and reading as a table
  details           print the monitoring library's details text
  watch             redraw the table every interval, marking changed values,
                    until Ctrl-C
  serve             serve every reading over HTTP until Ctrl-C or SIGTERM:
                    /metrics (Prometheus), /status.json and a live page at /

Options:
  --json            status, watch: print the status document (JSON) as is
  --interval <ms>   status: how long to sample loads and rates (default 500)
                    watch: time between tables (default 1000)
                    serve: time between status passes (default 1000)
  --count <n>       watch: stop after n tables
  --host <address>  serve: the address to listen on (default 127.0.0.1)
  --port <n>        serve: the port to listen on (default 8597; 0: a free one)
  --library <path>  the monitoring library to use: a folder holding
                    lib/Telvano64.so, or the file itself
                    (default: $SENSCOPE_LIBRARY, else the one shipped)
  -h, --help        show this text

Environment:
  SENSCOPE_LIBRARY  as --library
  SENSCOPE_ROOT     the folder the Linux library reads sysfs and procfs under
                    (default /)
  NO_COLOR          no colour even on a terminal
`;

class UsageError extends Error {}

const COMMANDS = ['status', 'details', 'watch', 'serve'];
const DEFAULT_INTERVAL = { status: 500, watch: 1000, serve: 1000 };
const SERVE_DEFAULTS = { host: '127.0.0.1', port: 8597 };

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
        host: { type: 'string' },
        port: { type: 'string' },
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
  if (command !== 'serve' && (values.host !== undefined || values.port !== undefined)) {
    throw new UsageError('--host and --port are for serve only');
  }
  if (command === 'serve' && values.json) throw new UsageError('serve takes no --json');
  if (values.host === '') throw new UsageError('--host needs an address');
  if (values.port !== undefined && !(/^\d{1,5}$/.test(values.port) && Number(values.port) <= 65535)) {
    throw new UsageError(`--port takes a whole number from 0 to 65535, not "${values.port}"`);
  }
  return {
    command,
    json: Boolean(values.json),
    interval: values.interval === undefined ? DEFAULT_INTERVAL[command]
      : positiveInteger('interval', values.interval, 3600000),
    count: values.count === undefined ? 0 : positiveInteger('count', values.count, 1000000),
    library: values.library,
    ...(command === 'serve' ? {
      host: values.host === undefined ? SERVE_DEFAULTS.host : values.host,
      port: values.port === undefined ? SERVE_DEFAULTS.port : Number(values.port),
    } : {}),
  };
}

module.exports = { parseOptions, UsageError, USAGE };
