'use strict';
// What a reading of the status document measures and in which unit, told by
// its label as the senscope command tells it: the document carries values
// only. Each export is its own assignment so that ES modules can import it
// by name.
const units = require('./cli/units');
const { LABEL_PATTERNS } = require('./cli/label-patterns');

exports.unitOf = (label, value) => {
  if (typeof label !== 'string') throw new TypeError('the label must be a string');
  return value === 'Yes' || value === 'No' ? '' : units.unitOf(label);
};
exports.quantityOf = (label, value) => {
  if (typeof label !== 'string') throw new TypeError('the label must be a string');
  return units.quantityOf(label, value);
};
exports.QUANTITY_UNITS = units.QUANTITY_UNITS;
exports.LABEL_PATTERNS = LABEL_PATTERNS;
