'use strict';
// Families per domain: the readings of the Linux and Windows libraries told
// by device name (processors, memory, disks, interfaces, filesystems, hwmon
// chips, batteries, GPUs, ...), with labels that group across machines
// (`cpu="3"`, `device="vda"`, `mountpoint="/"`, `chip` and `sensor`, `gpu`). A device whose name
// tells no domain (a vendor library's) has no domain families: the generic
// families of exposition.js still carry it.
const { FLAG, GPU_MARKS, quantityOf, baseValue } = require('./page/quantities');

const HWMON_QUANTITIES = new Map([['Temperature', 'celsius'], ['Voltage', 'volts'], ['Current', 'amperes'],
  ['Power', 'watts'], ['Fan', 'rpm']]);
const LIMIT = /^(.+?) (Lcrit|Min|Max|Crit|Emergency|Cap)( Hyst)?$/;
const ALARM = /(?:^| )(?:Alarm|Fault)$/;

// The unit a family name ends with, by the quantity of the reading.
const SUFFIX = {
  senscope_temperature_celsius: 'celsius', senscope_voltage_volts: 'volts', senscope_current_amperes: 'amperes',
  senscope_power_watts: 'watts', senscope_level_ratio: 'ratio', senscope_energy_joules: 'joules',
  senscope_charge_coulombs: 'coulombs', senscope_duration_seconds: 'seconds', senscope_health_ratio: 'ratio',
};

const snake = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, '_').replace(/^_|_$/g, '');

// [pattern of the reading's label, family, help, type, labels from the match].
// scale: from the document's unit, for a reading whose label's word tells
// no quantity (`Used Page File`, in GiB).
const rule = (pattern, metric, help, { type = 'gauge', labels = () => ({}), scale } = {}) =>
  ({ pattern, metric, help, type, labels, scale });
const cpu = (match) => ({ cpu: match[1] });

const PROCESSOR = [
  rule(/^Total Load$/, 'senscope_cpu_load_ratio', 'Load of all logical processors, from 0 to 1.'),
  rule(/^Busy Time$/, 'senscope_cpu_busy_seconds_total', 'Busy time of all logical processors together, in seconds.', { type: 'counter' }),
  rule(/^Total Time$/, 'senscope_cpu_time_seconds_total', 'Time of all logical processors together (busy and idle), in seconds.', { type: 'counter' }),
  rule(/^Core (\d+) Load$/, 'senscope_cpu_core_load_ratio', 'Load of a logical processor, from 0 to 1.', { labels: cpu }),
  rule(/^Core (\d+) Clock$/, 'senscope_cpu_core_clock_hertz', 'Clock of a logical processor, in hertz.', { labels: cpu }),
  rule(/^Core (\d+) Busy Time$/, 'senscope_cpu_core_busy_seconds_total', 'Busy time of a logical processor, in seconds.', { type: 'counter', labels: cpu }),
  rule(/^Core (\d+) Total Time$/, 'senscope_cpu_core_time_seconds_total', 'Time of a logical processor (busy and idle), in seconds.', { type: 'counter', labels: cpu }),
];

const MEMORY = [
  rule(/^Total Memory$/, 'senscope_memory_total_bytes', 'Memory installed, in bytes.'),
  rule(/^Used Memory$/, 'senscope_memory_used_bytes', 'Memory in use, in bytes.'),
  rule(/^Available Memory$/, 'senscope_memory_available_bytes', 'Memory available to programs, in bytes.'),
  rule(/^Memory Load$/, 'senscope_memory_load_ratio', 'Share of memory in use, from 0 to 1.'),
  rule(/^Total Swap$/, 'senscope_swap_total_bytes', 'Swap space, in bytes.'),
  rule(/^Used Swap$/, 'senscope_swap_used_bytes', 'Swap in use, in bytes.'),
  rule(/^Available Swap$/, 'senscope_swap_available_bytes', 'Swap free, in bytes.'),
  rule(/^Swap Load$/, 'senscope_swap_load_ratio', 'Share of swap in use, from 0 to 1.'),
  rule(/^Committed Memory$/, 'senscope_memory_committed_bytes', 'Memory committed, in bytes.'),
  rule(/^Commit Limit$/, 'senscope_memory_commit_limit_bytes', 'The commit limit, in bytes.'),
  rule(/^Commit Load$/, 'senscope_memory_commit_load_ratio', 'Committed memory over the commit limit, from 0 to 1.'),
  rule(/^Used Page File$/, 'senscope_page_file_used_bytes', 'Page file in use, in bytes.', { scale: 2 ** 30 }),
  rule(/^Total Page File$/, 'senscope_page_file_total_bytes', 'Page file size, in bytes.', { scale: 2 ** 30 }),
];

const SYSTEM = [
  ...['1', '5', '15'].map((minutes) => rule(new RegExp(`^${minutes} Minute Load Average$`), `senscope_load${minutes}`,
    `Tasks running or waiting, averaged over ${minutes} minute${minutes === '1' ? '' : 's'}.`)),
  rule(/^Uptime$/, 'senscope_uptime_seconds', 'Seconds since boot.'),
];

const CONTAINER = [
  rule(/^CPU Quota$/, 'senscope_container_cpu_quota_cores', 'The tightest CPU quota of the cgroup path, in cores.'),
  rule(/^Memory Limit$/, 'senscope_container_memory_limit_bytes', 'The tightest memory limit of the cgroup path, in bytes.'),
  rule(/^Used Memory$/, 'senscope_container_memory_used_bytes', 'Memory in use under that limit, in bytes.'),
  rule(/^Available Memory$/, 'senscope_container_memory_available_bytes', 'The limit less the use, in bytes.'),
  rule(/^Memory Load$/, 'senscope_container_memory_load_ratio', 'Use over the limit, from 0 to 1.'),
];

const DISK = [
  rule(/^Read Rate$/, 'senscope_disk_read_bytes_per_second', 'Bytes read per second over the last window.'),
  rule(/^Write Rate$/, 'senscope_disk_write_bytes_per_second', 'Bytes written per second over the last window.'),
  rule(/^Busy$/, 'senscope_disk_busy_ratio', 'Share of the last window with I/O in flight, from 0 to 1.'),
  rule(/^Bytes Read$/, 'senscope_disk_read_bytes_total', 'Bytes read since the disk was found.', { type: 'counter' }),
  rule(/^Bytes Written$/, 'senscope_disk_write_bytes_total', 'Bytes written since the disk was found.', { type: 'counter' }),
];

const NETWORK = [
  rule(/^Receive Rate$/, 'senscope_network_receive_bytes_per_second', 'Bytes received per second over the last window.'),
  rule(/^Send Rate$/, 'senscope_network_send_bytes_per_second', 'Bytes sent per second over the last window.'),
  rule(/^Bytes Received$/, 'senscope_network_receive_bytes_total', 'Bytes received since the interface was found.', { type: 'counter' }),
  rule(/^Bytes Sent$/, 'senscope_network_send_bytes_total', 'Bytes sent since the interface was found.', { type: 'counter' }),
];

const FILESYSTEM = [
  rule(/^Used Space$/, 'senscope_filesystem_used_bytes', 'Space in use, in bytes.'),
  rule(/^Free Space$/, 'senscope_filesystem_free_bytes', 'Space free, in bytes.'),
  rule(/^Total Space$/, 'senscope_filesystem_size_bytes', 'Size, in bytes.'),
  rule(/^Space Load$/, 'senscope_filesystem_load_ratio', 'Share of the space in use, from 0 to 1.'),
];

// A graphics card's readings, as the Linux and Windows libraries give them
// (NVIDIA's management library, AMD's and Intel's sysfs, the GPU counters).
const sensorOf = (match) => ({ sensor: match[1] });
const fan = (match) => ({ fan: match[1] || '0' });
const GPU = [
  rule(/^GPU Load$/, 'senscope_gpu_load_ratio', 'Load of a GPU (its busiest engine on Windows), from 0 to 1.'),
  rule(/^Memory Controller Load$/, 'senscope_gpu_memory_controller_load_ratio', 'Load of a GPU\'s memory controller, from 0 to 1.'),
  rule(/^(GPU|Edge|Junction|Memory) Temperature$/, 'senscope_gpu_temperature_celsius', 'A GPU temperature, in degrees Celsius.', { labels: sensorOf }),
  rule(/^GPU Power$/, 'senscope_gpu_power_watts', 'Power a GPU draws, in watts.'),
  rule(/^(vddgfx) Voltage$/, 'senscope_gpu_voltage_volts', 'A GPU voltage, in volts.', { labels: sensorOf }),
  rule(/^Graphics Clock$/, 'senscope_gpu_graphics_clock_hertz', 'A GPU\'s graphics clock, in hertz.'),
  rule(/^Memory Clock$/, 'senscope_gpu_memory_clock_hertz', 'A GPU\'s memory clock, in hertz.'),
  rule(/^Used Memory$/, 'senscope_gpu_memory_used_bytes', 'GPU memory in use, in bytes.'),
  rule(/^Total Memory$/, 'senscope_gpu_memory_total_bytes', 'GPU memory, in bytes.'),
  rule(/^Used GTT Memory$/, 'senscope_gpu_gtt_memory_used_bytes', 'System memory mapped for a GPU (GTT) in use, in bytes.'),
  rule(/^Total GTT Memory$/, 'senscope_gpu_gtt_memory_total_bytes', 'System memory mappable for a GPU (GTT), in bytes.'),
  rule(/^Dedicated Memory$/, 'senscope_gpu_dedicated_memory_used_bytes', 'A GPU adapter\'s dedicated memory in use, in bytes.'),
  rule(/^Shared Memory$/, 'senscope_gpu_shared_memory_used_bytes', 'System memory a GPU adapter shares in use, in bytes.'),
  rule(/^Fan(?: (\d+))? Level$/, 'senscope_gpu_fan_level_ratio', 'A GPU fan\'s level, from 0 to 1 of its top speed (may pass 1).', { labels: fan }),
  rule(/^Fan$/, 'senscope_gpu_fan_rpm', 'A GPU fan\'s speed, in turns a minute.'),
];

const zone = (match) => ({ zone: match[1] });
const RAPL = [
  rule(/^(.+) Power$/, 'senscope_rapl_power_watts', 'Power of a RAPL zone over the last window, in watts.', { labels: zone }),
  rule(/^(.+) Energy$/, 'senscope_rapl_energy_joules_total', 'Energy a RAPL zone used, in joules.', { type: 'counter', labels: zone }),
];

// The readings the libraries give a battery or power supply.
const SUPPLY_LABELS = new Set(['Online', 'Charging', 'Fully Charged', 'Voltage', 'Temperature', 'Current', 'Power',
  'Charge Level', 'Remaining Energy', 'Full Charge Energy', 'Design Energy', 'Remaining Charge', 'Full Charge',
  'Design Charge', 'Time to Empty', 'Time to Full', 'Health', 'Cycle Count', 'Charge Level Low Alarm',
  'Charge Level Critical Alarm']);

// A battery's or power supply's reading: its label as the family's words
// (`Remaining Energy`: senscope_battery_remaining_energy_joules).
function supplyFamily(prefix, what) {
  return (label, value) => {
    if (!SUPPLY_LABELS.has(label)) return null;
    const quantity = quantityOf(label, value);
    const suffix = SUFFIX[quantity.metric];
    // A count is plural: promtool keeps _count for summaries and histograms.
    const words = snake(label).replace(/_count$/, 's');
    const metric = `${prefix}_${words}${suffix && !words.endsWith(suffix) ? `_${suffix}` : ''}`;
    const help = quantity === FLAG ? `${label} of a ${what}: 1 for Yes, 0 for No.` : `${label} of a ${what}.`;
    return { metric, help, type: 'gauge', labels: {} };
  };
}

// A hwmon chip's (or the thermal zones') reading: values, their limits and
// their alarms.
function hwmonFamily(label, value) {
  if (value === 'Yes' || value === 'No') {
    return ALARM.test(label) ? { metric: 'senscope_hwmon_alarm', help: 'An alarm or fault of a hwmon channel: 1 when raised.',
      type: 'gauge', labels: { sensor: label } } : null;
  }
  const quantity = quantityOf(label, value);
  const word = [...HWMON_QUANTITIES.keys()].find((key) => quantity.words && quantity.words.includes(key));
  if (!word) return null;
  const unit = HWMON_QUANTITIES.get(word);
  const name = word.toLowerCase();
  const limit = LIMIT.exec(label);
  if (limit) {
    return { metric: `senscope_hwmon_${name}_limit_${unit}`, type: 'gauge',
      help: `A limit of a hwmon ${name} channel (min, max, crit, ...; _hyst for its hysteresis).`,
      labels: { sensor: limit[1], limit: snake(`${limit[2]}${limit[3] || ''}`) } };
  }
  return { metric: `senscope_hwmon_${name}_${unit}`, type: 'gauge', help: `A hwmon ${name} channel, in ${unit}.`,
    labels: { sensor: label } };
}

const fromRules = (rules) => (label) => {
  for (const { pattern, metric, help, type, labels, scale } of rules) {
    const match = pattern.exec(label);
    if (match) return { metric, help, type, labels: labels(match), scale };
  }
  return null;
};

// Devices named after their hardware are told by their readings: all of
// them those of the processor device, or all those of hwmon channels.
const allOf = (readings, family) => {
  const labels = Object.keys(readings);
  return labels.length > 0 && labels.every((label) => family(label, readings[label]));
};
const isProcessor = (readings) => allOf(readings, fromRules(PROCESSOR));
const isChip = (readings) => allOf(readings, hwmonFamily);
// A GPU: a device with a reading only a GPU reports, whose readings all fit.
const isGpu = (readings) => Object.keys(readings).some((label) => GPU_MARKS.test(label)) && allOf(readings, fromRules(GPU));

// { family(label, value) -> { metric, help, type, labels } | null, labels,
// info } of a device, or null for a device whose name tells no domain.
function domainOf(name, readings) {
  const named = (prefix, rules, key = 'device') => name.startsWith(prefix)
    && { family: rules, labels: { [key]: name.slice(prefix.length) } };
  if (name === 'Memory') return { family: fromRules(MEMORY), labels: {} };
  if (name === 'System') return { family: fromRules(SYSTEM), labels: {} };
  if (name === 'Container') return { family: fromRules(CONTAINER), labels: {} };
  if (name === 'RAPL') return { family: fromRules(RAPL), labels: {} };
  const byPrefix = named('Disk ', fromRules(DISK)) || named('Network ', fromRules(NETWORK))
    || named('Filesystem ', fromRules(FILESYSTEM), 'mountpoint') || named('Volume ', fromRules(FILESYSTEM), 'mountpoint')
    || named('Battery ', supplyFamily('senscope_battery', 'battery'))
    || named('Power Supply ', supplyFamily('senscope_power_supply', 'power supply'));
  if (byPrefix) return byPrefix;
  if (isProcessor(readings)) {
    return { family: fromRules(PROCESSOR), labels: {}, info: { model: name.replace(/ Cores \d+-\d+$/, '') } };
  }
  if (isGpu(readings)) return { family: fromRules(GPU), labels: { gpu: name } };
  if (isChip(readings)) return { family: hwmonFamily, labels: { chip: name } };
  return null;
}

// How the readings of a device go into the families per domain: null for a
// device whose name tells no domain, else { info, rows }, a row per label
// in `labels` order: null, or { metric, help, type, labels, toBase(value) }.
function domainPlan(name, readings, labels = Object.keys(readings)) {
  const domain = domainOf(name, readings);
  if (!domain) return null;
  const rows = labels.map((label) => {
    const value = readings[label];
    const found = domain.family(label, value);
    if (!found) return null;
    const quantity = quantityOf(label, value);
    const toBase = found.scale ? (v) => (typeof v === 'number' ? v * found.scale : null) : (v) => baseValue(quantity, v);
    return { metric: found.metric, help: found.help, type: found.type, labels: { ...domain.labels, ...found.labels }, toBase };
  });
  return { info: domain.info, rows };
}

const CPU_INFO_HELP = 'The processor\'s model, as a label; always 1.';

module.exports = { domainPlan, CPU_INFO_HELP };
