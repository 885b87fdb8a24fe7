'use strict';
// The unit of a reading, told by its label: the Linux library ends each label
// with the quantity it measures ("Core 0 Load", "Fan CPU", "Used Memory").
// The last such word counts; numbers after it ("Temperature 2") are passed
// over. Labels with none of these words are shown without a unit. Memory
// sizes are counted in 2^30 bytes (GiB), rates in 10^6 bytes a second; the
// totals beside rates and loads in bytes ("Bytes Received") and seconds
// ("Core 0 Busy Time").
const QUANTITY_UNITS = {
  Temperature: '°C', Voltage: 'V', Current: 'A', Power: 'W', Fan: 'RPM', Clock: 'MHz',
  Load: '%', Busy: '%', Level: '%', Rate: 'MB/s', Memory: 'GiB', Swap: 'GiB', Energy: 'Wh', Charge: 'Ah',
  // Load averages count tasks; times are in hours; space in GB (10^9 bytes);
  // a container's CPU quota in cores and its memory limit in GiB.
  Average: '', Count: '', Uptime: 'h', Empty: 'h', Full: 'h', Health: '%', Space: 'GB', Quota: 'cores',
  Limit: 'GiB',
  // Windows page files, in GiB.
  File: 'GiB',
  Bytes: 'B', Time: 's',
};

// The quantity word a label ends with ("Temperature" for "SYSTIN Temperature
// 2", "Fan" for "Fan CPU"), "Flag" for a yes/no value, or null when the
// label names no quantity.
function quantityOf(label, value) {
  if (value === 'Yes' || value === 'No') return 'Flag';
  const words = label.split(/\s+/);
  for (let i = words.length - 1; i >= 0; i--) {
    if (Object.prototype.hasOwnProperty.call(QUANTITY_UNITS, words[i])) return words[i];
  }
  return null;
}

function unitOf(label) {
  const quantity = quantityOf(label);
  return quantity ? QUANTITY_UNITS[quantity] : '';
}

// Decimal places per unit; rates and byte totals are scaled to the unit
// that suits them.
const DECIMALS = { '°C': 1, V: 3, A: 3, W: 2, RPM: 0, MHz: 0, '%': 1, GiB: 2, Wh: 2, Ah: 3, h: 2, GB: 2, cores: 2, s: 2 };
const STEPS = {
  'MB/s': [[1e-6, 'B/s', 0], [1e-3, 'kB/s', 1], [1, 'MB/s', 2], [1e3, 'GB/s', 2]],
  B: [[1, 'B', 0], [1e3, 'kB', 1], [1e6, 'MB', 2], [1e9, 'GB', 2], [1e12, 'TB', 2]],
};

// A fixed-point text with no minus sign on a value that rounds to zero
// (-0.001 °C is "0.0", not "-0.0").
function fixed(value, decimals) {
  const text = value.toFixed(decimals);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

// [text, unit] for a value of the status document.
function formatValue(value, unit) {
  if (typeof value === 'string') return [value, ''];
  if (typeof value !== 'number') return ['n/a', unit];
  if (Object.prototype.hasOwnProperty.call(STEPS, unit)) {
    let step = STEPS[unit][0];
    for (const candidate of STEPS[unit]) if (Math.abs(value) >= candidate[0]) step = candidate;
    return [fixed(value / step[0], step[2]), step[1]];
  }
  if (unit in DECIMALS) return [fixed(value, DECIMALS[unit]), unit];
  return [String(Number(fixed(value, 3))), unit];
}

module.exports = { unitOf, formatValue, quantityOf, QUANTITY_UNITS };
