'use strict';
// The status document as a table: one block per device, a row per reading
// with its value right-aligned and its unit. In watch mode a mark column
// flags the values whose shown text changed since the previous table.
const Table = require('cli-table3');
const { unitOf, formatValue } = require('./units');

const NO_BORDER = Object.fromEntries(['top', 'top-mid', 'top-left', 'top-right', 'bottom', 'bottom-mid',
  'bottom-left', 'bottom-right', 'left', 'left-mid', 'mid', 'mid-mid', 'right', 'right-mid']
  .map((part) => [part, '']));

const byNaturalOrder = new Intl.Collator('en', { numeric: true }).compare;
// Within a device, totals lead ("Total Load" above "Core 0 Load").
const isTotal = (label) => label.startsWith('Total ');
const byReadingOrder = (a, b) => (isTotal(b) - isTotal(a)) || byNaturalOrder(a, b);

// { device: { label: [text, unit] } } in display order.
function shownValues(doc) {
  const shown = new Map();
  if (!doc || typeof doc !== 'object') return shown;
  for (const device of Object.keys(doc).sort(byNaturalOrder)) {
    const readings = doc[device] && typeof doc[device] === 'object' ? doc[device] : {};
    const rows = new Map();
    for (const label of Object.keys(readings).sort(byReadingOrder)) {
      rows.set(label, formatValue(readings[label], unitOf(label)));
    }
    shown.set(device, rows);
  }
  return shown;
}

// colors: a picocolors instance; previous: the last table's shownValues, or
// undefined outside watch mode.
function renderTable(doc, { colors, previous } = {}) {
  const shown = shownValues(doc);
  if (shown.size === 0) return 'No devices reported.\n';
  const marking = previous !== undefined;
  const table = new Table({
    chars: { ...NO_BORDER, middle: '  ' },
    style: { head: [], border: [], 'padding-left': 0, 'padding-right': 0 },
    colAligns: marking ? ['left', 'left', 'right', 'left'] : ['left', 'right', 'left'],
  });
  let first = true;
  for (const [device, rows] of shown) {
    if (!first) table.push(marking ? ['', '', '', ''] : ['', '', '']);
    first = false;
    const header = [colors.bold(device), '', ''];
    table.push(marking ? [''].concat(header) : header);
    if (rows.size === 0) table.push((marking ? [''] : []).concat(['  no readings', '', '']));
    for (const [label, [text, unit]] of rows) {
      const before = previous && previous.get(device) && previous.get(device).get(label);
      const changed = marking && before !== undefined && (before[0] !== text || before[1] !== unit);
      const row = [`  ${label}`, changed ? colors.yellow(text) : text, unit];
      table.push(marking ? [changed ? '*' : ''].concat(row) : row);
    }
  }
  return `${table.toString().split('\n').map((line) => line.trimEnd()).join('\n')}\n`;
}

module.exports = { renderTable, shownValues };
