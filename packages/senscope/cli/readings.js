'use strict';
// The status document as the table shows it: devices and readings in
// display order, each value as [text, unit], names made visible, and the
// per-core readings of a device split off for the grid.
const { unitOf, formatValue } = require('./units');
const { visible } = require('./visible');

const byNaturalOrder = new Intl.Collator('en', { numeric: true }).compare;

// "Total X", "Used X", "Available X" and "X Load" read as one group when the
// device has "Total X": the totals lead the device, and within a group the
// rows run Total, Used, Available, Load ("Total Memory" ... "Memory Load").
const GROUP_RANK = { Total: 0, Used: 1, Available: 2, Free: 3 };

function orderLabels(labels) {
  const totals = new Set(labels.flatMap((label) => (label.startsWith('Total ') ? [label.slice(6)] : [])));
  const keyOf = (label) => {
    const prefixed = /^(Total|Used|Available|Free) (.+)$/.exec(label);
    if (prefixed && totals.has(prefixed[2])) return [0, prefixed[2], GROUP_RANK[prefixed[1]]];
    const load = /^(.+) Load$/.exec(label);
    if (load && totals.has(load[1])) return [0, load[1], 4];
    return [1, label, 0];
  };
  return labels.map((label) => [keyOf(label), label])
    .sort(([a], [b]) => (a[0] - b[0]) || byNaturalOrder(a[1], b[1]) || (a[2] - b[2]))
    .map(([, label]) => label);
}

// Map device -> Map label -> [text, unit], in display order; `pick` keeps
// the devices whose name it accepts.
function shownValues(doc, pick = () => true) {
  const shown = new Map();
  if (!doc || typeof doc !== 'object') return shown;
  for (const device of Object.keys(doc).sort(byNaturalOrder)) {
    if (!pick(device)) continue;
    const readings = doc[device] && typeof doc[device] === 'object' ? doc[device] : {};
    const rows = new Map();
    for (const label of orderLabels(Object.keys(readings))) {
      rows.set(visible(label), formatValue(readings[label], unitOf(label)));
    }
    shown.set(visible(device), rows);
  }
  return shown;
}

// Core numbers as a library writes them: no leading zeros ("Core 01" would
// be the same core as "Core 1"), and not past what a grid can show.
const PER_CORE = /^Core (0|[1-9]\d{0,5}) (.+)$/;

// Splits a device's rows into the plain ones and the per-core ones, by
// quantity: { plain: Map label -> value, perCore: Map quantity -> Map core -> label }.
// A quantity that fewer than two cores report stays plain, and so does one
// whose core numbers are mostly gaps.
function splitPerCore(rows) {
  const perCore = new Map();
  for (const [label] of rows) {
    const match = PER_CORE.exec(label);
    if (!match) continue;
    if (!perCore.has(match[2])) perCore.set(match[2], new Map());
    perCore.get(match[2]).set(Number(match[1]), label);
  }
  for (const [quantity, cores] of perCore) {
    const span = Math.max(...cores.keys()) - Math.min(...cores.keys()) + 1;
    if (cores.size < 2 || span > 2 * cores.size) perCore.delete(quantity);
  }
  const gridded = new Set([...perCore.values()].flatMap((cores) => [...cores.values()]));
  const plain = new Map([...rows].filter(([label]) => !gridded.has(label)));
  return { plain, perCore };
}

module.exports = { shownValues, splitPerCore, orderLabels, byNaturalOrder };
