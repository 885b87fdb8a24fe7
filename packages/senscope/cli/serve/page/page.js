// The live page: fetches /status.json every interval and shows each device
// as a card, each reading with its value, unit and a sparkline of the values
// this page has seen. Texts from the document go in as text, never as markup.
(function () {
  'use strict';
  const { quantityOf, shownValue, FLAG } = window.senscopeQuantities;
  const interval = Number(document.documentElement.dataset.interval) || 1000;
  const HISTORY = 120;
  const devicesEl = document.getElementById('devices');
  const stateEl = document.getElementById('state');
  const problemEl = document.getElementById('problem');
  const cards = new Map();  // device → { card, list, rows: Map(sensor → row) }
  let refreshes = 0;

  const element = (tag, className, text) => {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  };

  function sparkline(host) {
    const accent = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim() || '#2f6fd6';
    const width = Math.max(40, Math.round(host.getBoundingClientRect().width) || 96);
    return new uPlot({
      width, height: 24, pxAlign: false,
      cursor: { show: false }, select: { show: false }, legend: { show: false },
      scales: { x: { time: false } },
      axes: [{ show: false }, { show: false }],
      series: [{}, { stroke: accent, width: 1.5, spanGaps: true, points: { show: false } }],
    }, [[], []], host);
  }

  function cardFor(device) {
    let entry = cards.get(device);
    if (!entry) {
      const card = element('section', 'device');
      card.dataset.device = device;
      card.append(element('h2', '', device));
      const list = element('div', 'readings');
      card.append(list);
      entry = { card, list, rows: new Map() };
      cards.set(device, entry);
    }
    return entry;
  }

  function rowFor(entry, device, sensor, quantity) {
    let row = entry.rows.get(sensor);
    if (!row) {
      const el = element('div', 'reading');
      el.dataset.device = device;
      el.dataset.sensor = sensor;
      const label = element('span', 'label', sensor);
      label.title = sensor;
      const spark = element('div', 'spark');
      const value = element('span', 'value');
      el.append(label, spark, value);
      row = { el, spark, value, plot: null, times: [], values: [] };
      entry.rows.set(sensor, row);
    }
    row.quantity = quantity;
    return row;
  }

  function showValue(row, value) {
    const [text, unit] = shownValue(row.quantity, value);
    row.value.textContent = text;
    const flag = row.quantity === FLAG;
    row.el.className = flag ? 'reading flag' : 'reading';
    row.value.className = flag ? `value flag-${text.toLowerCase()}` : 'value';
    if (unit) row.value.append(element('span', 'unit', unit));
    row.el.dataset.shown = unit ? `${text} ${unit}` : text;
    if (flag) return;
    row.times.push(Date.now() / 1000);
    row.values.push(typeof value === 'number' ? value : null);
    if (row.times.length > HISTORY) { row.times.shift(); row.values.shift(); }
    if (!row.plot) row.plot = sparkline(row.spark);
    row.plot.setData([row.times, row.values]);
  }

  function render(doc) {
    const seen = new Set();
    const ordered = [];
    for (const [device, readings] of Object.entries(doc || {})) {
      seen.add(device);
      const entry = cardFor(device);
      ordered.push(entry.card);
      const present = new Set();
      const rows = [];
      for (const [sensor, value] of Object.entries(readings || {})) {
        present.add(sensor);
        const row = rowFor(entry, device, sensor, quantityOf(sensor, value));
        rows.push(row);
      }
      for (const [sensor, row] of entry.rows) {
        if (!present.has(sensor)) { if (row.plot) row.plot.destroy(); row.el.remove(); entry.rows.delete(sensor); }
      }
      entry.list.replaceChildren(...(rows.length ? rows.map((row) => row.el) : [element('p', 'none', 'no readings')]));
      // Values after the rows are in the page, so that sparklines get their width.
      for (const [sensor, value] of Object.entries(readings || {})) showValue(entry.rows.get(sensor), value);
    }
    for (const [device, entry] of cards) if (!seen.has(device)) { entry.card.remove(); cards.delete(device); }
    devicesEl.replaceChildren(...(ordered.length ? ordered : [element('p', 'none', 'No devices reported.')]));
  }

  function showProblem(text) {
    problemEl.hidden = !text;
    problemEl.textContent = text ? `The monitoring library cannot be used: ${text}` : '';
    document.body.dataset.problem = text || '';
  }

  async function refresh() {
    try {
      const response = await fetch('/status.json', { cache: 'no-store' });
      const body = await response.json();
      if (response.ok) {
        showProblem('');
        render(body);
      } else {
        showProblem(body && body.error ? body.error : `HTTP ${response.status}`);
      }
      document.body.dataset.pass = response.headers.get('X-Senscope-Pass') || '';
      stateEl.textContent = `updated ${new Date().toLocaleTimeString()} · every ${interval / 1000} s`;
    } catch (error) {
      stateEl.textContent = `no answer from the server (${error.message}); retrying every ${interval / 1000} s`;
    }
    refreshes += 1;
    document.body.dataset.refreshes = String(refreshes);
    setTimeout(refresh, interval);
  }

  refresh();
}());
