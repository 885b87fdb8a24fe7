'use strict';
// The command line: a command and its options, checked before anything runs.
const { parseArgs } = require('util');
const { libraryName } = require('./library-location');
const { hostName } = require('./serve/host-check');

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
  serve             serve every reading over HTTP until Ctrl-C or SIGTERM:
                    /metrics (Prometheus), /status.json and a live page at /

Options:
  --json            status, watch: print the status document (JSON) as is
  --device <name>   status, watch: only the devices whose name holds <name>
                    (any case; give it again for more)
  --totals          status, watch: show the totals too (bytes moved, processor
                    time), which the table leaves out; --json always has them
  --interval <ms>   status: how long to sample loads and rates (default 500)
                    watch: time between tables (default 1000)
                    serve: time between status passes (default 1000)
  --count <n>       watch: stop after n tables
  --host <address>  serve: the address to listen on (default 127.0.0.1)
  --port <n>        serve: the port to listen on (default 8597; 0: a free one)
  --allow-host <name>
                    serve: answer requests that name this host too (give it
                    again for more); IP addresses, localhost and this
                    machine's name are always answered, other names get 421
  --library <path>  the monitoring library to use: a folder holding
                    lib/${libraryName}, or the file itself under any name
                    (default: $SENSCOPE_LIBRARY, else the one shipped)${VENDOR}
  --version         print the version
  -h, --help        show this text

Environment:
  SENSCOPE_LIBRARY  as --library
${ENVIRONMENT_ROOT}  NO_COLOR          no colour even on a terminal
  COLUMNS, LINES    the size to fit the table to when the output is not a
                    terminal (default 80 columns, any number of lines)
`;

// What follows every command-line error: one line, not the whole usage.
const HINT = 'Run "senscope --help" for the commands and options.';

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

// parseArgs explains at length; its first sentence is enough.
function parseError(error) {
  const unknown = /^Unknown option '([^']+)'/.exec(error.message);
  if (unknown) return new UsageError(`unknown option ${unknown[1]}`);
  const first = String(error.message).split(/\. (?=[A-Z])/)[0].replace(/\.$/, '');
  return new UsageError(first.charAt(0).toLowerCase() + first.slice(1));
}

function commandOf(positionals) {
  const [command, ...extra] = positionals;
  if (command === undefined) throw new UsageError(`no command given; the commands are ${COMMANDS.join(', ')}`);
  if (!COMMANDS.includes(command)) {
    throw new UsageError(`unknown command "${command}"; the commands are ${COMMANDS.join(', ')}`);
  }
  if (extra.length) throw new UsageError(`${command} takes no argument, but was given "${extra.join(' ')}"`);
  return command;
}

// { command, json, devices, interval, count, library } or { help } or
// { version }; a UsageError for anything it cannot take.
function parseOptions(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      strict: true,
      options: {
        json: { type: 'boolean' },
        totals: { type: 'boolean' },
        device: { type: 'string', multiple: true },
        interval: { type: 'string' },
        count: { type: 'string' },
        library: { type: 'string' },
        version: { type: 'boolean' },
        host: { type: 'string' },
        port: { type: 'string' },
        'allow-host': { type: 'string', multiple: true },
        help: { type: 'boolean', short: 'h' },
      },
    });
  } catch (error) {
    throw parseError(error);
  }
  const { values, positionals } = parsed;
  if (values.help) return { help: true };
  if (values.version) return { version: true };
  const command = commandOf(positionals);
  if (command === 'details') {
    const given = ['json', 'interval', 'device'].filter((name) => values[name] !== undefined);
    if (given.length) throw new UsageError(`details takes no ${given.map((name) => `--${name}`).join(' or ')}`);
  }
  if (command !== 'watch' && values.count !== undefined) throw new UsageError('--count is for watch only');
  if (values.json && values.device) throw new UsageError('--device picks rows of the table; --json prints the whole document');
  if (values.json && values.totals) throw new UsageError('--totals adds rows to the table; --json prints the whole document');
  if ((command === 'details' || command === 'serve') && values.totals) throw new UsageError(`${command} takes no --totals`);
  if (values.library === '') throw new UsageError('--library needs a path');
  if ((values.device || []).includes('')) throw new UsageError('--device needs a name');
  if (command !== 'serve' && (values.host !== undefined || values.port !== undefined)) {
    throw new UsageError('--host and --port are for serve only');
  }
  if (command !== 'serve' && values['allow-host']) throw new UsageError('--allow-host is for serve only');
  const badName = (values['allow-host'] || []).find((name) => !hostName(name));
  if (badName !== undefined) throw new UsageError(`--allow-host takes a host name, such as box.lan, not "${badName}"`);
  if (command === 'serve' && values.json) throw new UsageError('serve takes no --json');
  if (command === 'serve' && values.device) throw new UsageError('serve takes no --device: it serves every device');
  if (values.host === '') throw new UsageError('--host needs an address');
  if (values.port !== undefined && !(/^\d{1,5}$/.test(values.port) && Number(values.port) <= 65535)) {
    throw new UsageError(`--port takes a whole number from 0 to 65535, not "${values.port}"`);
  }
  return {
    command,
    json: Boolean(values.json),
    totals: Boolean(values.totals),
    devices: values.device || [],
    interval: values.interval === undefined ? DEFAULT_INTERVAL[command]
      : positiveInteger('interval', values.interval, 3600000),
    count: values.count === undefined ? 0 : positiveInteger('count', values.count, 1000000),
    library: values.library,
    ...(command === 'serve' ? {
      host: values.host === undefined ? SERVE_DEFAULTS.host : values.host,
      port: values.port === undefined ? SERVE_DEFAULTS.port : Number(values.port),
      allowHosts: values['allow-host'] || [],
    } : {}),
  };
}

module.exports = { parseOptions, UsageError, USAGE, HINT };
