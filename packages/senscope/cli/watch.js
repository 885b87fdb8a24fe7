'use strict';
// senscope watch: a new table every interval until Ctrl-C (or --count
// tables). On a terminal it draws on the alternate screen, in place, and
// gives the screen back as it was on the way out; elsewhere it writes one
// table (or JSON document) after another. Ctrl-C, SIGTERM and SIGHUP end it
// at once, even in the middle of a pass: the screen is restored, then the
// signal is raised again with its default action, so the process ends by it
// (as the shell expects of Ctrl-C) without waiting for the pass on the pool,
// which a normal exit would. Windows cannot raise a signal at its own
// process (kill() ends it at once with 1): there the command exits with the
// code a shell gives for the signal, 130 for Ctrl-C, and Ctrl-Break
// (SIGBREAK) ends it alike.
const os = require('os');
const { renderTable, shownValues } = require('./table');
const { screenOf, lessRows } = require('./screen');

const ALTERNATE_SCREEN = '\x1b[?1049h\x1b[?25l';
const NORMAL_SCREEN = '\x1b[?25h\x1b[?1049l';
const HOME = '\x1b[H';
const CLEAR_LINE_END = '\x1b[K';
const CLEAR_REST = '\x1b[J';
const FIRST_SAMPLE_MS = 500;
const onWindows = process.platform === 'win32';
const SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP', ...(onWindows ? ['SIGBREAK'] : [])];

// A table taller than the terminal would scroll it on every redraw: cut it
// to the rows there are, saying how much is hidden.
function fitRows(lines, rows, colors) {
  if (!rows || lines.length <= rows - 1) return lines;
  const kept = Math.max(rows - 2, 1);
  return [...lines.slice(0, kept), colors.dim(`... ${lines.length - kept} more lines; enlarge the window to see them`)];
}

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

function endBy(signal) {
  for (const name of SIGNALS) process.removeAllListeners(name);
  const code = 128 + (os.constants.signals[signal] || 0);
  if (onWindows) process.exit(code);
  try {
    process.kill(process.pid, signal);
  } catch {
    process.exit(code);
  }
}

async function watch(session, { interval, count, json, devices, totals = false, out, colors, environment = process.env }) {
  const redraw = Boolean(out.isTTY) && !json;
  const stop = (signal) => {
    if (redraw) out.write(NORMAL_SCREEN);
    endBy(signal);
  };
  for (const signal of SIGNALS) process.on(signal, stop);
  if (redraw) out.write(ALTERNATE_SCREEN);
  try {
    let previous;
    await pause(Math.min(interval, FIRST_SAMPLE_MS));
    for (let frames = 0; !count || frames < count; frames++) {
      if (frames > 0) await pause(interval);
      const text = await session.statusText();
      if (json) {
        out.write(`${text}\n`);
        continue;
      }
      const doc = JSON.parse(text);
      const screen = screenOf(out, environment);
      if (redraw) {
        // The title line, and the line the cursor rests on, are not the table's.
        const table = renderTable(doc, { colors, devices, totals, previous: previous || new Map(), screen: lessRows(screen, 2) });
        const stamp = colors.dim(`senscope watch, every ${interval} ms; Ctrl-C to stop`);
        const lines = fitRows([stamp, ...table.trimEnd().split('\n')], screen.rows, colors);
        out.write(`${HOME}${lines.map((line) => `${line}${CLEAR_LINE_END}`).join('\n')}\n${CLEAR_REST}`);
      } else {
        const table = renderTable(doc, { colors, devices, totals, previous: previous || new Map(), screen });
        out.write(`${frames > 0 ? '\n' : ''}${table}`);
      }
      previous = shownValues(doc);
    }
  } finally {
    for (const signal of SIGNALS) process.removeListener(signal, stop);
    if (redraw) out.write(NORMAL_SCREEN);
  }
}

module.exports = { watch };
