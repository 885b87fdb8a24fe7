'use strict';
// One device of the table as lines of text: its name, then a row per reading
// (label, value right-aligned, unit). Readings that every core has ("Core 3
// Load") are shown once when all cores agree ("Core 0-14 Clock  2445 MHz"),
// else as a grid of several cores to a line, each line led by the number of
// its first core ("10:"). In watch mode a "*" marks each value whose text changed.
const { splitPerCore } = require('./readings');
const { textWidth, padEnd, padStart } = require('./text-width');

// Cores to a grid line: the most of these that fit the width.
const LINE_SIZES = [32, 20, 16, 12, 10, 8, 6, 4, 2, 1];

// "0-14", or "0-3,5-14" where cores are missing.
function coreRanges(indices) {
  const ranges = [];
  for (const index of indices) {
    const last = ranges[ranges.length - 1];
    if (last && index === last[1] + 1) last[1] = index;
    else ranges.push([index, index]);
  }
  return ranges.map(([from, to]) => (from === to ? `${from}` : `${from}-${to}`)).join(',');
}

const sameValue = (a, b) => a[0] === b[0] && a[1] === b[1];

// rows: Map label -> [text, unit]; previous: the last table's rows of this
// device (watch mode), or undefined; width: the columns a grid may fill.
function deviceBlock(device, rows, { colors, previous, width = 80 }) {
  const marking = previous !== undefined;
  const changed = (label) => marking && previous.has(label) && !sameValue(previous.get(label), rows.get(label));
  const indent = (isChanged) => (isChanged ? '* ' : '  ');
  const { plain, perCore } = splitPerCore(rows);

  // Rows of [label, text, unit, changed], and grids.
  const table = [...plain].map(([label, [text, unit]]) => [label, text, unit, changed(label)]);
  const grids = [];
  for (const [quantity, cores] of perCore) {
    const indices = [...cores.keys()].sort((a, b) => a - b);
    const values = indices.map((index) => rows.get(cores.get(index)));
    if (values.every((value) => sameValue(value, values[0]))) {
      table.push([`Core ${coreRanges(indices)} ${quantity}`, values[0][0], values[0][1],
        indices.some((index) => changed(cores.get(index)))]);
    } else {
      grids.push({ quantity, cores, indices, values });
    }
  }

  const labelWidth = Math.max(0, ...table.map(([label]) => textWidth(label)));
  const valueWidth = Math.max(0, ...table.map(([, text]) => textWidth(text)));
  const lines = [colors.bold(device)];
  if (rows.size === 0) lines.push('  no readings');
  for (const [label, text, unit, isChanged] of table) {
    const value = padStart(isChanged ? colors.yellow(text) : text, valueWidth);
    lines.push(`${indent(isChanged)}${padEnd(label, labelWidth)}  ${value}${unit ? `  ${unit}` : ''}`.trimEnd());
  }
  for (const grid of grids) lines.push(...gridLines(grid, { width, colors, changed }));
  return { lines, width: Math.max(...lines.map(textWidth)), wide: grids.length > 0 };
}

function gridLabel(quantity, values) {
  const unit = values[0][1];
  return values.every((value) => value[1] === unit) && unit ? `Core ${quantity} ${unit}` : `Core ${quantity}`;
}

function gridLines({ quantity, cores, indices, values }, { width, colors, changed }) {
  const label = gridLabel(quantity, values);
  const labelWidth = textWidth(label);
  const valueOf = new Map(indices.map((index, i) => [index, values[i]]));
  const withUnits = label === `Core ${quantity}`;
  const cellText = (value) => (withUnits && value[1] ? `${value[0]} ${value[1]}` : value[0]);
  const first = indices[0];
  const last = indices[indices.length - 1];
  const cellWidth = Math.max(...values.map((value) => textWidth(cellText(value))));
  const numberWidth = String(last).length;
  const lead = 2 + labelWidth + 2 + numberWidth + 1;
  const perLine = LINE_SIZES.find((size) => lead + size * (cellWidth + 1) <= width) || 1;
  const lines = [];
  for (let start = first; start <= last; start += perLine) {
    let line = `  ${padEnd(lines.length ? '' : label, labelWidth)}  ${padStart(String(start), numberWidth)}:`;
    for (let index = start; index < Math.min(start + perLine, last + 1); index++) {
      const coreLabel = cores.get(index);
      if (coreLabel === undefined) {
        line += ` ${padStart('-', cellWidth)}`;
        continue;
      }
      const text = cellText(valueOf.get(index));
      const isChanged = changed(coreLabel);
      line += `${isChanged ? '*' : ' '}${padStart(isChanged ? colors.yellow(text) : text, cellWidth)}`;
    }
    lines.push(line);
  }
  return lines;
}

module.exports = { deviceBlock, coreRanges };
