// How the page arranges a status document: the machine at a glance (total
// CPU, memory, the hottest temperature, disk and network throughput), then
// sections of their own (processors with a per-core grid, network, disks,
// memory, temperatures, fans, voltages and power, batteries, filesystems,
// the rest), devices and readings in natural order (Core 2 before Core 10).
// Shared by the page and its tests.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory(require('./quantities'));
  else root.senscopeSections = factory(root.senscopeQuantities);
}(typeof self !== 'undefined' ? self : this, (quantities) => {
  'use strict';
  const { quantityOf, GPU_MARKS } = quantities;
  const naturally = new Intl.Collator('en', { numeric: true }).compare;
  const PER_CORE = /^Core (0|[1-9]\d{0,5}) (.+)$/;

  // id, title, and the metric whose readings the section's chart draws.
  const SECTIONS = [
    { id: 'processors', title: 'Processors', chart: 'senscope_load_ratio' },
    { id: 'network', title: 'Network', chart: 'senscope_rate_bytes_per_second' },
    { id: 'disks', title: 'Disks', chart: 'senscope_rate_bytes_per_second' },
    { id: 'memory', title: 'Memory', chart: 'senscope_load_ratio' },
    { id: 'temperatures', title: 'Temperatures', chart: 'senscope_temperature_celsius' },
    { id: 'fans', title: 'Fans', chart: 'senscope_fan_rpm' },
    { id: 'gpus', title: 'GPUs', chart: 'senscope_load_ratio' },
    { id: 'power', title: 'Voltages and power', chart: 'senscope_voltage_volts' },
    { id: 'batteries', title: 'Batteries and power supplies', chart: 'senscope_level_ratio' },
    { id: 'filesystems', title: 'Filesystems', chart: 'senscope_level_ratio' },
    { id: 'other', title: 'Other readings', chart: null },
  ];

  const BY_METRIC = {
    senscope_temperature_celsius: 'temperatures',
    senscope_fan_rpm: 'fans',
    senscope_voltage_volts: 'power',
    senscope_current_amperes: 'power',
    senscope_power_watts: 'power',
  };

  const entries = (object) => (object && typeof object === 'object' ? Object.entries(object) : []);

  // What a cell of the core grid shows; other per-core readings (counters
  // such as "Core 0 Busy Time") stay rows.
  const GRID_METRICS = new Set(['senscope_load_ratio', 'senscope_clock_hertz', 'senscope_temperature_celsius']);

  // A device's core readings by core number, when at least two cores report.
  function coresOf(readings) {
    const cores = new Map();
    for (const [sensor, value] of readings) {
      const match = PER_CORE.exec(sensor);
      if (!match || !GRID_METRICS.has(quantityOf(sensor, value).metric)) continue;
      const core = Number(match[1]);
      if (!cores.has(core)) cores.set(core, []);
      cores.get(core).push(sensor);
    }
    return cores.size >= 2 ? new Map([...cores].sort(([a], [b]) => a - b)) : null;
  }

  // The section a whole device goes to, or null when its readings are placed
  // one by one.
  function deviceSection(device, cores, readingLabels = []) {
    if (cores) return 'processors';
    if (/^Network /.test(device)) return 'network';
    if (/^Disk /.test(device)) return 'disks';
    if (device === 'Memory') return 'memory';
    if (/^(Battery|Power Supply) /.test(device)) return 'batteries';
    if (/^(Filesystem|Volume) /.test(device)) return 'filesystems';
    if (readingLabels.some((label) => GPU_MARKS.test(label))) return 'gpus';
    return null;
  }

  // A flag ("Vcore Voltage Alarm") goes with what it is about.
  function readingSection(sensor, value) {
    const about = quantityOf(sensor.replace(/ (Alarm|Fault)$/, ''), value === 'Yes' || value === 'No' ? 0 : value);
    return BY_METRIC[about.metric] || 'other';
  }

  // { sections: [{ id, title, chart, devices: [{ device, rows: [{ sensor, value, quantity }],
  //   cores: [{ core, rows }] | null }] }], summary } of a document.
  function arrange(doc) {
    const placed = new Map(SECTIONS.map((section) => [section.id, new Map()]));
    const put = (id, device, row) => {
      const devices = placed.get(id);
      if (!devices.has(device)) devices.set(device, { device, rows: [], cores: null });
      devices.get(device).rows.push(row);
      return devices.get(device);
    };
    for (const [device, readings] of entries(doc).sort(([a], [b]) => naturally(a, b))) {
      const sorted = entries(readings).sort(([a], [b]) => naturally(a, b));
      const cores = coresOf(sorted);
      const whole = deviceSection(device, cores, sorted.map(([label]) => label));
      const coreSensors = new Set(cores ? [...cores.values()].flat() : []);
      // A device with no readings is still listed, among the rest.
      const home = whole || (sorted.length ? null : 'other');
      if (home) placed.get(home).set(device, { device, rows: [], cores: null });
      for (const [sensor, value] of sorted) {
        if (coreSensors.has(sensor)) continue;
        put(whole || readingSection(sensor, value), device, { sensor, value, quantity: quantityOf(sensor, value) });
      }
      if (cores) {
        placed.get('processors').get(device).cores = [...cores].map(([core, sensors]) => ({
          core, rows: sensors.map((sensor) => ({ sensor, value: readings[sensor], quantity: quantityOf(sensor, readings[sensor]) })),
        }));
      }
    }
    const sections = SECTIONS.map((section) => ({ ...section, devices: [...placed.get(section.id).values()] }))
      .filter((section) => section.devices.length);
    return { sections, summary: summaryOf(doc) };
  }

  const numbers = (list) => list.filter((value) => typeof value === 'number' && Number.isFinite(value));
  const sum = (list) => numbers(list).reduce((a, b) => a + b, 0);

  // The figures at a glance, each null when the document has none:
  // cpu and memory in %, hottest { value, device, sensor } in °C, disk and
  // network { read/receive, write/send } in MB/s as the document has them.
  function summaryOf(doc) {
    const all = [];
    for (const [device, readings] of entries(doc)) for (const [sensor, value] of entries(readings)) all.push({ device, sensor, value });
    const where = (test) => all.filter(test).map((reading) => reading.value);
    const cpu = numbers(where(({ device, sensor }) => sensor === 'Total Load' && coresOf(entries(doc[device]))));
    const memory = numbers(where(({ device, sensor }) => device === 'Memory' && sensor === 'Memory Load'));
    const temperatures = all.filter(({ sensor, value }) => typeof value === 'number' && Number.isFinite(value)
      && quantityOf(sensor, value).metric === 'senscope_temperature_celsius');
    const hottest = temperatures.reduce((best, reading) => (!best || reading.value > best.value ? reading : best), null);
    const rates = (prefix, sensor) => where((r) => r.device.startsWith(prefix) && r.sensor === sensor);
    const pair = (prefix, a, b) => (rates(prefix, a).length || rates(prefix, b).length
      ? [sum(rates(prefix, a)), sum(rates(prefix, b))] : null);
    return {
      cpu: cpu.length ? cpu.reduce((a, b) => a + b, 0) / cpu.length : null,
      memory: memory.length ? memory[0] : null,
      hottest,
      disk: pair('Disk ', 'Read Rate', 'Write Rate'),
      network: pair('Network ', 'Receive Rate', 'Send Rate'),
    };
  }

  // The readings a section's chart draws: its devices' readings of the
  // chart's metric (the per-core ones are in the grid).
  function chartedReadings(section) {
    if (!section.chart) return [];
    return section.devices.flatMap(({ device, rows }) => rows
      .filter((row) => row.quantity.metric === section.chart)
      .map((row) => ({ device, sensor: row.sensor, quantity: row.quantity })));
  }

  return { arrange, summaryOf, chartedReadings, naturally, SECTIONS, PER_CORE };
}));
