'use strict';
// senscope: the command-line view of the sensors. Answers an exit code:
// 0 done, 1 the library or addon could not be used, 2 bad command line.
const picocolors = require('picocolors');
const { parseOptions, UsageError, USAGE } = require('./options');
const { locateLibrary, LocationError } = require('./library-location');
const { openSession, SessionError } = require('./session');
const { runStaged } = require('./staged-run');
const { renderTable } = require('./table');
const { watch } = require('./watch');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Colour only on a terminal, and never when NO_COLOR is set to anything.
function colorsFor(out, environment) {
  return picocolors.createColors(Boolean(out.isTTY) && !environment.NO_COLOR);
}

async function run(options, { out, err, environment }) {
  const location = locateLibrary({ option: options.library, environment: environment.SENSCOPE_LIBRARY });
  if (location.staged && process.platform === 'win32') return runStaged(options, location, { out, err, environment });
  const session = await openSession(location, environment);
  try {
    const colors = colorsFor(out, environment);
    if (options.command === 'details') {
      const text = await session.details();
      out.write(text.endsWith('\n') || text === '' ? text : `${text}\n`);
    } else if (options.command === 'status') {
      // Loads and rates are changes over time: give them a window to cover.
      await sleep(options.interval);
      const text = await session.statusText();
      out.write(options.json ? `${text}\n` : renderTable(JSON.parse(text), { colors }));
    } else {
      await watch(session, { ...options, out, colors });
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
    err.write(`senscope: ${error.message}\n\n${USAGE}`);
    return 2;
  }
  if (options.help) {
    out.write(USAGE);
    return 0;
  }
  try {
    return await run(options, { out, err, environment });
  } catch (error) {
    if (!(error instanceof LocationError || error instanceof SessionError)) throw error;
    err.write(`senscope: ${error.message}\n`);
    return 1;
  }
}

module.exports = { main };
