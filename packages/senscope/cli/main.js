'use strict';
// senscope: the command-line view of the sensors. Answers an exit code:
// 0 done, 1 the library or addon could not be used, 2 bad command line
// (watch, ended by a signal, ends the process by that signal).
const { parseOptions, UsageError, USAGE, HINT } = require('./options');
const { locateLibrary, LocationError } = require('./library-location');
const { openSession, SessionError } = require('./session');
const { renderTable, shownValues, devicePicker } = require('./table');
const { visibleLines } = require('./visible');
const { stylesFor } = require('./style');
const { screenOf, lessRows } = require('./screen');
const { watch } = require('./watch');
const { version } = require('../package.json');
const { serve } = require('./serve/command');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class NoDeviceError extends Error {}

async function showStatus(session, options, { out, environment }) {
  // Loads and rates are changes over time: give them a window to cover.
  await sleep(options.interval);
  const text = await session.statusText();
  if (options.json) {
    out.write(`${text}\n`);
    return;
  }
  const doc = JSON.parse(text);
  if (options.devices.length && shownValues(doc, devicePicker(options.devices)).size === 0) {
    const names = [...shownValues(doc).keys()];
    throw new NoDeviceError(`no device matches ${options.devices.map((name) => `"${name}"`).join(' or ')}; ` +
      `the devices are: ${names.length ? names.join(', ') : 'none'}`);
  }
  // On a terminal the prompt comes back below the table.
  const screen = out.isTTY ? lessRows(screenOf(out, environment), 1) : screenOf(out, environment);
  out.write(renderTable(doc, { colors: stylesFor(out, environment), devices: options.devices, totals: options.totals, screen }));
}

async function run(options, { out, err, environment }) {
  const location = locateLibrary({ option: options.library, environment: environment.SENSCOPE_LIBRARY });
  const session = await openSession(location, environment);
  try {
    if (options.command === 'details') {
      const text = visibleLines(await session.details());
      out.write(text.endsWith('\n') || text === '' ? text : `${text}\n`);
    } else if (options.command === 'status') {
      await showStatus(session, options, { out, environment });
    } else {
      await watch(session, { ...options, out, colors: stylesFor(out, environment), environment });
    }
  } finally {
    session.close();
  }
  return 0;
}

async function main(argv, { out = process.stdout, err = process.stderr, environment = process.env } = {}) {
  let options;
  try {
    options = parseOptions(argv);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    err.write(`senscope: ${error.message}\n${HINT}\n`);
    return 2;
  }
  if (options.help) {
    out.write(USAGE);
    return 0;
  }
  if (options.version) {
    out.write(`senscope ${version}\n`);
    return 0;
  }
  if (options.command === 'serve') return serve(options, { out, err, environment });
  try {
    return await run(options, { out, err, environment });
  } catch (error) {
    if (!(error instanceof LocationError || error instanceof SessionError || error instanceof NoDeviceError)) throw error;
    err.write(`senscope: ${error.message}\n`);
    return 1;
  }
}

module.exports = { main };
