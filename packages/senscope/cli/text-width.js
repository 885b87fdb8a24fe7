'use strict';
// How many terminal columns a text takes: style codes take none, combining
// marks none, East Asian wide and fullwidth characters (and most emoji) two.
const { stripVTControlCharacters } = require('util');

const ZERO_WIDTH = /^[\p{Mn}\p{Me}\u200b-\u200f\u2060\ufeff]$/u;
const WIDE = /^[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6\u{1f300}-\u{1f64f}\u{1f900}-\u{1f9ff}\u{20000}-\u{3fffd}]$/u;

function textWidth(text) {
  let width = 0;
  for (const char of stripVTControlCharacters(text)) {
    width += ZERO_WIDTH.test(char) ? 0 : WIDE.test(char) ? 2 : 1;
  }
  return width;
}

const padEnd = (text, width) => text + ' '.repeat(Math.max(0, width - textWidth(text)));
const padStart = (text, width) => ' '.repeat(Math.max(0, width - textWidth(text))) + text;

module.exports = { textWidth, padEnd, padStart };
