// What a reading of the status document measures, told by its label: the
// libraries end each label with the word of its quantity ("Core 0 Load",
// "SYSTIN Temperature", "Used Memory"), numbers after it aside ("Temperature
// 2"). The status pass names CPU, pump, system and chassis fans "Fan <label>",
// and byte totals "Bytes <direction>" ("Bytes Received"). Totals are
// counters; the rest are gauges. "Yes"/"No" values are flags; a reading whose
// quantity cannot be told goes to the generic family. Shared by /metrics (in
// Node) and by the page.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.senscopeQuantities = factory();
}(typeof self !== 'undefined' ? self : this, () => {
  'use strict';
  // Byte totals as the page shows them: in the largest of these units they reach.
  const BYTE_STEPS = [[1, 'B', 0], [1e3, 'kB', 1], [1e6, 'MB', 2], [1e9, 'GB', 2], [1e12, 'TB', 2]];

  // words: the label's last word; metric: the Prometheus family; scale (or
  // divide): from the document's unit to the family's base unit; unit and
  // decimals: how the page shows the document's value (steps: scaled to the
  // unit that suits it); type: the Prometheus type, a gauge unless it says
  // counter.
  const QUANTITIES = [
    { words: ['Temperature'], metric: 'senscope_temperature_celsius', scale: 1, unit: '°C', decimals: 1,
      help: 'Temperature in degrees Celsius.' },
    { words: ['Voltage'], metric: 'senscope_voltage_volts', scale: 1, unit: 'V', decimals: 3,
      help: 'Voltage in volts.' },
    { words: ['Current'], metric: 'senscope_current_amperes', scale: 1, unit: 'A', decimals: 3,
      help: 'Current in amperes.' },
    { words: ['Power'], metric: 'senscope_power_watts', scale: 1, unit: 'W', decimals: 2,
      help: 'Power in watts.' },
    { words: ['Fan'], metric: 'senscope_fan_rpm', scale: 1, unit: 'RPM', decimals: 0,
      help: 'Fan speed in revolutions per minute.' },
    { words: ['Clock'], metric: 'senscope_clock_hertz', scale: 1e6, unit: 'MHz', decimals: 0,
      help: 'Clock frequency in hertz (the library reports MHz).' },
    { words: ['Load'], metric: 'senscope_load_ratio', divide: 100, unit: '%', decimals: 1,
      help: 'Load as a ratio from 0 to 1 (the library reports percent).' },
    { words: ['Busy'], metric: 'senscope_busy_ratio', divide: 100, unit: '%', decimals: 1,
      help: 'Share of the time a device was busy, from 0 to 1 (the library reports percent).' },
    { words: ['Level'], metric: 'senscope_level_ratio', divide: 100, unit: '%', decimals: 1,
      help: 'Fill or charge level as a ratio from 0 to 1 (the library reports percent).' },
    { words: ['Rate'], metric: 'senscope_rate_bytes_per_second', scale: 1e6, unit: 'MB/s', decimals: 3,
      help: 'Transfer rate in bytes per second (the library reports MB/s of 10^6 bytes).',
      // The page shows a rate in the unit that suits it: [from, unit, decimals], in bytes/s.
      steps: [[0, 'B/s', 0], [1e3, 'kB/s', 1], [1e6, 'MB/s', 2], [1e9, 'GB/s', 2]] },
    { words: ['Memory'], metric: 'senscope_memory_bytes', scale: 2 ** 30, unit: 'GiB', decimals: 2,
      help: 'Memory size in bytes (the library reports GiB).' },
    { words: ['Swap'], metric: 'senscope_swap_bytes', scale: 2 ** 30, unit: 'GiB', decimals: 2,
      help: 'Swap size in bytes (the library reports GiB).' },
    { words: ['Charge'], metric: 'senscope_charge_coulombs', scale: 3600, unit: 'Ah', decimals: 3,
      help: 'Electric charge in coulombs (the library reports ampere-hours).' },
    { words: ['Energy'], metric: 'senscope_energy_joules', scale: 3600, unit: 'Wh', decimals: 2,
      help: 'Energy in joules (the library reports watt-hours).' },
    { words: ['Average'], metric: 'senscope_load_average', scale: 1, unit: '', decimals: 2,
      help: 'Load average: tasks running or waiting, averaged over the minutes the label names.' },
    { words: ['Uptime', 'Empty', 'Full'], metric: 'senscope_duration_seconds', scale: 3600, unit: 'h', decimals: 2,
      help: 'A duration in seconds (the library reports hours): uptime, a battery\'s time to empty or to full.' },
    { words: ['Health'], metric: 'senscope_health_ratio', divide: 100, unit: '%', decimals: 1,
      help: 'A battery\'s full charge against its design capacity, as a ratio (the library reports percent).' },
    { words: ['Count'], metric: 'senscope_count', scale: 1, unit: '', decimals: 0,
      help: 'A count, such as a battery\'s charge cycles.' },
    { words: ['Space'], metric: 'senscope_space_bytes', scale: 1e9, unit: 'GB', decimals: 2,
      help: 'File system space in bytes (the library reports GB of 10^9 bytes).' },
    { words: ['Quota'], metric: 'senscope_cpu_quota_cores', scale: 1, unit: 'cores', decimals: 2,
      help: 'A CPU quota in cores.' },
    { words: ['Limit'], metric: 'senscope_memory_limit_bytes', scale: 2 ** 30, unit: 'GiB', decimals: 2,
      help: 'A memory limit in bytes (the library reports GiB).' },
    { words: ['Bytes'], metric: 'senscope_bytes_total', scale: 1, unit: 'B', decimals: 0, type: 'counter', steps: BYTE_STEPS,
      help: 'Bytes transferred in all (received, sent, read, written), as the device counts them.' },
    { words: ['Time'], metric: 'senscope_time_seconds_total', scale: 1, unit: 's', decimals: 2, type: 'counter',
      help: 'Processor time in all (busy, or all of it), in seconds.' },
  ];
  const FLAG = { metric: 'senscope_flag', scale: 1, unit: '', decimals: 0,
    help: 'A yes/no reading (alarms, faults, online, charging): 1 for Yes, 0 for No.' };
  const GENERIC = { metric: 'senscope_value', scale: 1, unit: '', decimals: 3,
    help: 'A reading whose quantity its label does not tell, as the library reports it.' };

  const byWord = new Map();
  for (const quantity of QUANTITIES) for (const word of quantity.words) byWord.set(word, quantity);
  const FAN = byWord.get('Fan');
  const BYTES = byWord.get('Bytes');

  // Words after a quantity that name a limit of it ("SYSTIN Temperature
  // Crit", "Vcore Voltage Min Hyst"): the limit is of the quantity's unit.
  const LIMIT_WORDS = new Set(['Lcrit', 'Min', 'Max', 'Crit', 'Emergency', 'Cap', 'Hyst']);

  // The last word of a label that is not a number, "#n" or a limit's word.
  function lastWord(label) {
    const words = label.split(/\s+/).filter(Boolean);
    while (words.length && (/^#?\d+$/.test(words[words.length - 1]) || LIMIT_WORDS.has(words[words.length - 1]))) words.pop();
    return words.length ? words[words.length - 1] : '';
  }

  // The quantity of a reading of the document: its label and value.
  function quantityOf(label, value) {
    if (value === 'Yes' || value === 'No') return FLAG;
    return byWord.get(lastWord(label)) || (label.startsWith('Fan ') ? FAN : label.startsWith('Bytes ') ? BYTES : GENERIC);
  }

  // The value in the family's base unit; null (not finite) stays null.
  function baseValue(quantity, value) {
    if (quantity === FLAG) return value === 'Yes' ? 1 : 0;
    if (typeof value !== 'number') return null;
    return quantity.divide ? value / quantity.divide : value * quantity.scale;
  }

  // [text, unit] as the page shows a value of the document.
  function shownValue(quantity, value) {
    if (quantity === FLAG) return [value, ''];
    if (typeof value !== 'number') return ['n/a', quantity.unit];
    if (quantity === GENERIC) return [String(Number(value.toFixed(quantity.decimals))), ''];
    if (quantity.steps) return scaledValue(quantity, baseValue(quantity, value));
    return [value.toFixed(quantity.decimals), quantity.unit];
  }

  // [text, unit] of a value in base units in the step that suits its size.
  function scaledValue(quantity, base) {
    let [from, unit, decimals] = quantity.steps[0];
    for (const step of quantity.steps) if (Math.abs(base) >= step[0]) [from, unit, decimals] = step;
    return [(from ? base / from : base).toFixed(decimals), unit];
  }

  // What only a GPU reports: a device with one of these is a graphics card,
  // on the page and in /metrics alike.
  const GPU_MARKS = /^(GPU Load|GPU Temperature|GPU Power|Graphics Clock)$/;

  return { QUANTITIES, FLAG, GENERIC, GPU_MARKS, quantityOf, baseValue, shownValue, scaledValue };
}));
