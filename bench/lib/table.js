'use strict';
// The plain-text table of a run: one heading per figure, one line per row.

function number(value, unit) {
  if (unit === '×') return `${value.toFixed(2)}×`;
  const magnitude = Math.abs(value);
  const digits = magnitude >= 1000 ? 0 : magnitude >= 100 ? 1 : magnitude >= 10 ? 2 : 3;
  const text = value.toLocaleString('en', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  return `${text} ${unit}`;
}

function aimText(aim, unit) {
  if (!aim) return '';
  return aim.atMost !== undefined ? `≤ ${number(aim.atMost, unit)}` : `≥ ${number(aim.atLeast, unit)}`;
}

// The cells after the label, or one text that spans them.
function cells(row) {
  if (row.unavailable) return `not available: ${row.unavailable}`;
  if (row.failed) return `failed: ${row.failed}`;
  if (row.text !== undefined) return row.text;
  const spread = row.min === undefined ? '' : `${number(row.min, row.unit)} – ${number(row.max, row.unit)}`;
  const verdict = row.met === undefined ? '' : row.met ? 'meets' : 'MISSES';
  return [number(row.median, row.unit), spread, String(row.samples), aimText(row.aim, row.unit), verdict];
}

const HEADER = ['measure', 'median', 'spread (min – max)', 'n', 'aim', ''];

function formatTable(report) {
  const { machine } = report;
  const lines = [
    `npm run bench${report.quick ? ' -- --quick' : ''}: ${report.date}, commit ${machine.commit}`,
    `machine: nproc ${machine.nproc}, ${machine.cpu}, ${machine.memoryGiB} GiB, ${machine.kernel}, node ${machine.node}`,
  ];
  const entries = report.figures.map((figure) => ({
    title: `${figure.number}. ${figure.title}`,
    rows: figure.rows.map((row) => [`  ${row.label}`, cells(row)]),
  }));
  const tabular = entries.flatMap((entry) => entry.rows).filter(([, rest]) => Array.isArray(rest));
  const widths = HEADER.map((title, i) =>
    Math.max(title.length, ...tabular.map(([label, rest]) => (i === 0 ? label : rest[i - 1]).length)));
  const line = (cellsOfLine) => cellsOfLine.map((cell, i) => cell.padEnd(widths[i] || 0)).join('  ').trimEnd();
  lines.push('', line(HEADER));
  for (const entry of entries) {
    lines.push(entry.title);
    for (const [label, rest] of entry.rows) {
      lines.push(Array.isArray(rest) ? line([label, ...rest]) : `${label.padEnd(widths[0])}  ${rest}`);
    }
  }
  return lines.join('\n');
}

module.exports = { formatTable };
