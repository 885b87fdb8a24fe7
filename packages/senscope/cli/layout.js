'use strict';
// Puts device blocks on the screen: the wide ones (those with a per-core
// grid) at full width on top, then the narrow ones one under another when
// that fits the screen's height, else side by side in as few columns as it
// takes (filled top to bottom, in order). What still does not fit is left to
// the caller to cut.
const { padEnd } = require('./text-width');

const GAP = 3;

// The columns of a list of blocks, none taller than `height`, or null when
// they need more than `count` columns.
function fillColumns(blocks, height, count) {
  const columns = [[]];
  for (const block of blocks) {
    let column = columns[columns.length - 1];
    const needed = (column.length ? column.length + 1 : 0) + block.lines.length;
    if (column.length && needed > height) {
      column = [];
      columns.push(column);
    }
    if (column.length) column.push('');
    column.push(...block.lines);
  }
  return columns.length <= count ? columns : null;
}

// The shortest filling of blocks in at most `count` columns: a taller
// column never needs more of them, so the height is found by halving
// between the tallest block and the whole stack, which always fits one.
function shortestFilling(blocks, count) {
  let low = Math.max(...blocks.map((block) => block.lines.length));
  let high = blocks.reduce((sum, block) => sum + block.lines.length + 1, -1);
  while (low < high) {
    const middle = Math.floor((low + high) / 2);
    if (fillColumns(blocks, middle, count)) high = middle;
    else low = middle + 1;
  }
  return fillColumns(blocks, low, count);
}

function sideBySide(columns, width) {
  const height = Math.max(...columns.map((column) => column.length));
  return Array.from({ length: height }, (_, row) => columns
    .map((column, i) => (i === columns.length - 1 ? column[row] || '' : padEnd(column[row] || '', width)))
    .join(' '.repeat(GAP)).trimEnd());
}

const stacked = (blocks) => blocks.flatMap((block, i) => (i ? ['', ...block.lines] : block.lines));

// The lines of the table for a screen of `columns` x `rows`: the wide blocks
// first, at full width, then the narrow ones in the fewest columns that make
// it fit (one column when that does).
function layOut(blocks, { columns = 80, rows = Infinity } = {}) {
  const wide = blocks.filter((block) => block.wide);
  const narrow = blocks.filter((block) => !block.wide);
  const above = stacked(wide);
  const width = Math.max(0, ...narrow.map((block) => block.width));
  const withColumns = (count) => {
    if (narrow.length === 0) return above;
    const below = count === 1 ? stacked(narrow) : sideBySide(shortestFilling(narrow, count), width);
    return above.length ? [...above, '', ...below] : below;
  };
  const most = Math.max(1, Math.floor((columns + GAP) / (width + GAP)));
  let lines = withColumns(1);
  for (let count = 2; count <= most && lines.length > rows; count++) lines = withColumns(count);
  return lines;
}

module.exports = { layOut };
