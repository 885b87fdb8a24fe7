'use strict';
// The status document as a table: one block per device, laid out to fit the
// screen. In watch mode each value whose shown text changed since the
// previous table is marked.
const { shownValues } = require('./readings');
const { deviceBlock } = require('./device-block');
const { layOut } = require('./layout');
const { quantityOf } = require('./units');

// Totals since boot (bytes moved, processor time) are for programs that take
// differences; the table shows them only when asked.
const TOTAL_QUANTITIES = new Set(['Bytes', 'Time']);
const withoutTotals = (doc) => Object.fromEntries(Object.entries(doc).map(([device, readings]) => [device,
  readings && typeof readings === 'object'
    ? Object.fromEntries(Object.entries(readings).filter(([label, value]) => !TOTAL_QUANTITIES.has(quantityOf(label, value))))
    : readings]));

// A device is picked when its name holds one of the --device texts, in any case.
function devicePicker(names) {
  if (!names || names.length === 0) return () => true;
  const wanted = names.map((name) => name.toLowerCase());
  return (device) => wanted.some((name) => device.toLowerCase().includes(name));
}

// colors: from stylesFor; previous: the last table's shownValues, or
// undefined outside watch mode; screen: { columns, rows } to fit;
// devices: the --device texts; totals: whether to show the totals.
function renderTable(doc, { colors, previous, screen = {}, devices, totals = false } = {}) {
  const shown = shownValues(doc && typeof doc === 'object' && !totals ? withoutTotals(doc) : doc, devicePicker(devices));
  if (shown.size === 0) {
    return devices && devices.length && shownValues(doc).size
      ? `No device matches ${devices.map((name) => `"${name}"`).join(' or ')}.\n`
      : 'No devices reported.\n';
  }
  const blocks = [...shown].map(([device, rows]) => deviceBlock(device, rows, {
    colors,
    previous: previous === undefined ? undefined : previous.get(device) || new Map(),
    width: screen.columns,
  }));
  return `${layOut(blocks, screen).join('\n')}\n`;
}

module.exports = { renderTable, shownValues, devicePicker };
