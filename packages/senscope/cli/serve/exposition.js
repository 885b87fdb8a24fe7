'use strict';
// The Prometheus text format (version 0.0.4) of one snapshot, in base units
// (totals as counters, the rest as gauges): the families per domain
// (domains.js), a gauge per device seen since the start that is 0 once it is
// missing, the generic families per quantity with the labels device and
// sensor, and the exporter's own gauges. Built fresh for each pass, so a
// sensor that vanished from the latest pass is simply absent.
const { QUANTITIES, FLAG, GENERIC, quantityOf, baseValue } = require('./page/quantities');
const { domainPlan, CPU_INFO_HELP } = require('./domains');

const CONTENT_TYPE = 'text/plain; version=0.0.4; charset=utf-8';
const FAMILY_ORDER = [...QUANTITIES, FLAG, GENERIC];

const escapeHelp = (text) => text.replace(/\\/g, '\\\\').replace(/\n/g, '\\n');
const escapeLabel = (text) => text.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n');

function formatNumber(value) {
  if (value === null || Number.isNaN(value)) return 'NaN';
  if (value === Infinity) return '+Inf';
  if (value === -Infinity) return '-Inf';
  return String(value);
}

function family(name, help, samples, type = 'gauge') {
  return `# HELP ${name} ${escapeHelp(help)}\n# TYPE ${name} ${type}\n${samples.join('')}`;
}


// The start of a sample's line, up to its value.
const prefixOf = (name, labels) => {
  const pairs = Object.entries(labels).map(([key, text]) => `${key}="${escapeLabel(text)}"`);
  return `${name}${pairs.length ? `{${pairs.join(',')}}` : ''} `;
};
const sample = (name, labels, value) => `${prefixOf(name, labels)}${formatNumber(value)}\n`;

// Devices keep their labels from pass to pass: how each reading goes into
// the families (and its line's start) is worked out once per device and set
// of labels, and a pass formats only the values.
const plans = new Map();
const MAX_PLANS = 4096;

function devicePlan(device, readings) {
  const labels = Object.keys(readings);
  let key = device;
  for (const label of labels) key += `\0${label}${readings[label] === 'Yes' || readings[label] === 'No' ? '\u0001' : ''}`;
  let plan = plans.get(key);
  if (!plan) {
    if (plans.size >= MAX_PLANS) plans.clear();
    const domain = domainPlan(device, readings, labels);
    plan = {
      info: domain && domain.info,
      rows: labels.map((sensor, i) => {
        const quantity = quantityOf(sensor, readings[sensor]);
        const row = domain && domain.rows[i];
        return { sensor, quantity, prefix: prefixOf(quantity.metric, { device, sensor }),
          domain: row && { ...row, prefix: prefixOf(row.metric, row.labels) } };
      }),
    };
    plans.set(key, plan);
  }
  return plan;
}

// The families per domain, then the per-quantity families in table order.
function readingFamilies(doc) {
  const generic = new Map(FAMILY_ORDER.map((quantity) => [quantity, []]));
  const domains = new Map();
  const models = new Set();
  for (const [device, readings] of Object.entries(doc || {})) {
    if (!readings || typeof readings !== 'object') continue;
    const plan = devicePlan(device, readings);
    if (plan.info) models.add(plan.info.model);
    for (const { sensor, quantity, prefix, domain } of plan.rows) {
      const value = readings[sensor];
      generic.get(quantity).push(`${prefix}${formatNumber(baseValue(quantity, value))}\n`);
      if (!domain) continue;
      if (!domains.has(domain.metric)) domains.set(domain.metric, { help: domain.help, type: domain.type, samples: [] });
      domains.get(domain.metric).samples.push(`${domain.prefix}${formatNumber(domain.toBase(value))}\n`);
    }
  }
  if (models.size) {
    domains.set('senscope_cpu_info', { help: CPU_INFO_HELP, type: 'gauge',
      samples: [...models].map((model) => sample('senscope_cpu_info', { model }, 1)) });
  }
  return [...[...domains].map(([metric, { help, type, samples }]) => family(metric, help, samples, type)),
    ...FAMILY_ORDER.filter((quantity) => generic.get(quantity).length)
      .map((quantity) => family(quantity.metric, quantity.help, generic.get(quantity), quantity.type))];
}

// 1 for each device of the pass, 0 for each seen in an earlier pass and
// missing from this one.
function deviceUp(doc, seen = []) {
  const present = Object.keys(doc || {});
  const here = new Set(present);
  const gone = seen.filter((name) => !here.has(name));
  if (!present.length && !gone.length) return '';
  return family('senscope_device_up', 'Whether a device is in the last pass: 0 for one seen earlier and missing now.',
    [...present.map((device) => sample('senscope_device_up', { device }, 1)),
      ...gone.map((device) => sample('senscope_device_up', { device }, 0))]);
}

// All but the scrape's own duration is the same for every scrape of one
// snapshot: made once per pass.
const bodies = new WeakMap();

function snapshotText(snapshot) {
  if (!bodies.has(snapshot)) bodies.set(snapshot, snapshotParts(snapshot).join(''));
  return bodies.get(snapshot);
}

// snapshot: { up, reason, doc, passSeconds } (see sensor-feed.js);
// scrapeStarted: process.hrtime.bigint() when the scrape began.
function renderMetrics(snapshot, scrapeStarted = process.hrtime.bigint()) {
  const text = snapshotText(snapshot);
  const age = snapshot.passAt === undefined ? '' : family('senscope_last_pass_age_seconds',
    'Seconds since the last completed status pass, whose readings these are, ended.',
    [sample('senscope_last_pass_age_seconds', {}, Math.max(0, Date.now() - snapshot.passAt) / 1000)]);
  const seconds = Number(process.hrtime.bigint() - scrapeStarted) / 1e9;
  return text + age + family('senscope_scrape_duration_seconds', 'How long this scrape took to format.',
    [sample('senscope_scrape_duration_seconds', {}, seconds)]);
}

function snapshotParts(snapshot) {
  const parts = [family('senscope_up', 'Whether the monitoring library is open and the last status pass succeeded.',
    [sample('senscope_up', {}, snapshot.up ? 1 : 0)])];
  if (!snapshot.up) {
    parts.push(family('senscope_error_info', 'Why senscope_up is 0: the reason, as a label.',
      [sample('senscope_error_info', { reason: snapshot.reason || 'unknown' }, 1)]));
  }
  if (snapshot.passSeconds !== undefined) {
    parts.push(family('senscope_pass_duration_seconds', 'How long the last status pass took.',
      [sample('senscope_pass_duration_seconds', {}, snapshot.passSeconds)]));
  }
  if (snapshot.up) parts.push(deviceUp(snapshot.doc, snapshot.seen), ...readingFamilies(snapshot.doc));
  return parts;
}

module.exports = { renderMetrics, CONTENT_TYPE };
