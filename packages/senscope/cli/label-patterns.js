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
  pattern(/^(Memory|Swap|Space|Commit) Load$/, 'Load', 'the share of memory, swap, a filesystem\'s space or the commit limit in use'),
  pattern(/^Committed Memory$/, 'Memory', 'memory committed (Windows), in 2^30 bytes'),
  pattern(/^Commit Limit$|^Memory Limit$/, 'Limit', 'the commit limit (Windows) or a container\'s memory limit, in 2^30 bytes'),
  pattern(/^(Used|Total) Page File$/, 'File', 'page file use and size (Windows), in 2^30 bytes'),
  pattern(/^CPU Quota$/, 'Quota', 'a container\'s CPU quota, in cores'),
  pattern(/^(1|5|15) Minute Load Average$/, 'Average', 'the load average: tasks running or waiting'),
  pattern(/^Uptime$/, 'Uptime', 'the time since boot, in hours'),
  pattern(/^(Used|Free|Total) Space$/, 'Space', 'a filesystem\'s or volume\'s space, in 10^9 bytes'),
  pattern(/^Bytes (Received|Sent|Read|Written)$/, 'Bytes', 'bytes an interface or disk moved since it was found: a total that only grows'),
  pattern(/^(?:Core (\d+) )?(Busy|Total) Time$/, 'Time', 'processor time, busy or in all, of processor N or of all: a total in seconds'),
  pattern(/^Time to Empty$/, 'Empty', 'a battery\'s time to empty, in hours'),
  pattern(/^Time to Full$/, 'Full', 'a battery\'s time to full, in hours'),
  pattern(/^Health$/, 'Health', 'a battery\'s full charge over its design capacity'),
  pattern(/^Cycle Count$/, 'Count', 'a battery\'s charge cycles'),
  pattern(/^(Read|Write|Receive|Send) Rate$/, 'Rate', 'disk and network rates, in 10^6 bytes a second'),
  pattern(/^Busy$/, 'Busy', 'the share of the time a disk had I/O in flight'),
  ...['Voltage', 'Temperature', 'Current', 'Power'].map(channel),
  ...['Voltage', 'Temperature', 'Current', 'Power', 'Fan'].map((word) => pattern(
    new RegExp(`^(?:(.+) )?${word}(?: (\\d+))? (Crit|Max|Min|Lcrit|Emergency|Cap)(?: Hyst)?$`), word,
    `a hwmon limit: "<label> ${word} Crit" and the like, in the value's unit`)),
  // GPUs: before the fans, since a GPU fan's level starts with "Fan ".
  pattern(/^Fan(?: (\d+))? Level$/, 'Level', 'a GPU fan\'s speed, in percent of its top speed (an NVIDIA fan\'s may pass 100)'),
  pattern(/^(GPU|Memory Controller) Load$/, 'Load', 'a GPU\'s load, or the share of the time its memory was read or written'),
  pattern(/^(Graphics|Memory) Clock$/, 'Clock', 'a GPU\'s graphics or memory clock'),
  pattern(/^(Used|Total) GTT Memory$|^(Dedicated|Shared) Memory$/, 'Memory',
    'a GPU\'s memory: GTT (system memory it maps), or on Windows dedicated and shared memory in use, in 2^30 bytes'),
  pattern(/^Fan (.+)$|^(?:(.+) )?Fan(?: (\d+))?$/, 'Fan',
    'a fan: "Fan <label>" for CPU, pump, system and chassis fans, else "<label> Fan", or "Fan N"'),
  pattern(/^Charge Level$/, 'Level', 'a battery\'s charge, in percent of full'),
  pattern(/^(?:(.+) )?Energy$/, 'Energy', 'a battery\'s energy now, when full and by design, or a RAPL zone\'s energy (a total)'),
  pattern(/^(Remaining Charge|Full Charge|Design Charge)$/, 'Charge', 'a battery\'s charge now, when full and by design, for batteries that count it'),
];

module.exports = { LABEL_PATTERNS };
