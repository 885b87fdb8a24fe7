'use strict';
// The labels the Linux and Windows libraries of this package give their
// readings, as patterns, with the quantity word each ends with and its unit.
// Other libraries label theirs as they like: tell those by unitOf alone.
const { QUANTITY_UNITS } = require('./units');

const pattern = (regex, quantity, describes) => ({ pattern: regex, quantity, unit: QUANTITY_UNITS[quantity] || '', describes });

// hwmon channels, thermal zones and power supplies: the channel's label,
// then the quantity word, and a number where there is no label or a twin.
const channel = (word) => pattern(new RegExp(`^(?:(.+) )?${word}(?: (\\d+))?$`), word,
  `a hwmon channel, thermal zone or power supply: "<label> ${word}", "${word} N"`);

// The first pattern that matches tells: flags first, since they end with
// the label of the reading they belong to and their own word.
const LABEL_PATTERNS = [
  pattern(/^(?:.+ )?(?:Alarm|Fault)$|^(?:Online|Charging|Fully Charged)$/, 'Flag',
    'a flag, "Yes" or "No": a channel\'s alarms and faults, a supply\'s state'),
  pattern(/^Total Load$/, 'Load', 'the load of all logical processors together'),
  pattern(/^Core (\d+) Load$/, 'Load', 'the load of logical processor N'),
  pattern(/^Core (\d+) Clock$/, 'Clock', 'the clock of logical processor N'),
  pattern(/^(Total|Used|Available) Memory$/, 'Memory', 'memory sizes, in 2^30 bytes'),
  pattern(/^(Total|Used|Available) Swap$/, 'Swap', 'swap sizes, in 2^30 bytes'),
  pattern(/^(Memory|Swap) Load$/, 'Load', 'the share of memory or swap in use'),
  pattern(/^(Read|Write|Receive|Send) Rate$/, 'Rate', 'disk and network rates, in 10^6 bytes a second'),
  pattern(/^Busy$/, 'Busy', 'the share of the time a disk had I/O in flight'),
  ...['Voltage', 'Temperature', 'Current', 'Power'].map(channel),
  pattern(/^Fan (.+)$|^(?:(.+) )?Fan(?: (\d+))?$/, 'Fan',
    'a fan: "Fan <label>" for CPU, pump, system and chassis fans, else "<label> Fan", or "Fan N"'),
  pattern(/^Charge Level$/, 'Level', 'a battery\'s charge, in percent of full'),
  pattern(/^(Remaining|Full Charge) Energy$/, 'Energy', 'a battery\'s energy now and when full'),
  pattern(/^(Remaining Charge|Full Charge)$/, 'Charge', 'a battery\'s charge now and when full, for batteries that count it'),
];

module.exports = { LABEL_PATTERNS };
