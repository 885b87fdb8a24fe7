'use strict';
// What every figure's process shares: its options, a clock, the rows it
// reports, and the one JSON line it prints for bench/run.js.
const { summary } = require('./stats');

const options = {
  quick: process.argv.includes('--quick'),
};

// Nanoseconds on the monotonic clock.
const now = () => Number(process.hrtime.bigint());

// A figure's row: the median and range of its samples, in `unit`, with the
// aim it is judged against (`{ atMost }` or `{ atLeast }`), if any.
function measured(figure, label, samples, unit, aim) {
  return { figure, label, unit, ...summary(samples), ...(aim ? { aim } : {}) };
}

function unavailable(figure, label, reason) {
  return { figure, label, unavailable: reason };
}

function note(figure, label, text) {
  return { figure, label, text };
}

// Runs the figure and prints its rows; a failure ends the process with the
// error on stderr.
function runFigure(measure) {
  measure(options).then(
    (rows) => process.stdout.write(`${JSON.stringify({ rows })}\n`),
    (error) => {
      console.error(error && error.stack ? error.stack : error);
      process.exit(1);
    });
}

module.exports = { options, now, measured, unavailable, note, runFigure };
