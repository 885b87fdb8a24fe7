'use strict';
// senscope watch: a new table every interval until Ctrl-C (or --count
// tables). On a terminal it draws on the alternate screen, in place, and
// gives the screen back as it was on the way out; elsewhere it writes one
// table (or JSON document) after another.
const { renderTable, shownValues } = require('./table');

const ALTERNATE_SCREEN = '\x1b[?1049h\x1b[?25l';
const NORMAL_SCREEN = '\x1b[?25h\x1b[?1049l';
const HOME = '\x1b[H';
const CLEAR_REST = '\x1b[J';
const FIRST_SAMPLE_MS = 500;

// A table taller than the terminal would scroll it on every redraw: cut it
// to the rows there are, saying how much is hidden.
function fitRows(lines, rows, colors) {
  if (!rows || lines.length <= rows - 1) return lines;
  const kept = Math.max(rows - 2, 1);
  return [...lines.slice(0, kept), colors.dim(`... ${lines.length - kept} more lines; enlarge the window to see them`)];
}

async function watch(session, { interval, count, json, out, colors }) {
  const redraw = Boolean(out.isTTY) && !json;
  let stopped = false;
  let wake = () => {};
  const stop = () => { stopped = true; wake(); };
  const pause = (ms) => new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    wake = () => { clearTimeout(timer); resolve(); };
  });
  const signals = ['SIGINT', 'SIGTERM', 'SIGHUP'];
  for (const signal of signals) process.on(signal, stop);
  if (redraw) out.write(ALTERNATE_SCREEN);
  try {
    let previous;
    await pause(Math.min(interval, FIRST_SAMPLE_MS));
    for (let frames = 0; !stopped && (!count || frames < count); frames++) {
      if (frames > 0) await pause(interval);
      if (stopped) break;
      const text = await session.statusText();
      if (json) {
        out.write(`${text}\n`);
        continue;
      }
      const doc = JSON.parse(text);
      const table = renderTable(doc, { colors, previous: previous || new Map() });
      previous = shownValues(doc);
      if (redraw) {
        const stamp = colors.dim(`senscope watch, every ${interval} ms; Ctrl-C to stop`);
        const lines = fitRows([stamp, '', ...table.trimEnd().split('\n')], out.rows, colors);
        out.write(`${HOME}${lines.map((line) => `${line}\x1b[K`).join('\n')}\n${CLEAR_REST}`);
      } else {
        out.write(`${frames > 0 ? '\n' : ''}${table}`);
      }
    }
  } finally {
    for (const signal of signals) process.removeListener(signal, stop);
    if (redraw) out.write(NORMAL_SCREEN);
  }
}

module.exports = { watch };
