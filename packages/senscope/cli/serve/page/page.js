// The live page: the machine at a glance, then a card per section (see
// sections.js) with its readings and a chart of the last 15 minutes. The
// history comes from the server (/history.json, then only what is new), so
// a reload or a new tab shows it at once; values come from /status.json
// every interval. Texts from the document go in as text, never as markup.
(function () {
  'use strict';
  const { shownValue, quantityOf, FLAG } = window.senscopeQuantities;
  const { arrange, chartedReadings, PER_CORE } = window.senscopeSections;
  const { createChart } = window.senscopeCharts;
  const interval = Number(document.documentElement.dataset.interval) || 1000;
  const WINDOW_S = 15 * 60;
  const summaryEl = document.getElementById('summary');
  const sectionsEl = document.getElementById('sections');
  const stateEl = document.getElementById('state');
  const problemEl = document.getElementById('problem');
  const cards = new Map();  // section id → { card, chartHost, chart, labels }
  const history = { times: [], series: new Map() };  // key → values, aligned with times
  const unfolded = new Set();  // devices whose folded per-core readings are open
  let lastDoc = null;
  let refreshes = 0;

  const keyOf = (device, sensor) => JSON.stringify([device, sensor]);
  const element = (tag, className, text) => {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const joined = ([text, unit]) => (unit ? `${text} ${unit}` : text);
  const LOAD = quantityOf('Load', 0);
  const RATE = quantityOf('Rate', 0);
  const TEMPERATURE = quantityOf('Temperature', 0);

  // A reading's value, marked with what it shows (the tests read these).
  function valueElement(device, sensor, value, quantity, className = 'value') {
    const [text, unit] = shownValue(quantity, value);
    const el = element('span', quantity === FLAG ? `${className} flag-${String(text).toLowerCase()}` : className, text);
    if (unit) el.append(element('span', 'unit', unit));
    Object.assign(el.dataset, { device, sensor, shown: joined([text, unit]) });
    return el;
  }

  function tile(id, name, figure, detail, ratio) {
    const el = element('div', 'tile');
    el.dataset.summary = id;
    el.dataset.shown = figure;
    el.append(element('div', 'name', name), element('div', 'figure', figure), element('div', 'detail', detail || ''));
    if (ratio !== undefined) {
      const bar = element('div', 'bar');
      const fill = element('span');
      fill.style.width = `${Math.max(0, Math.min(100, ratio * 100))}%`;
      bar.append(fill);
      el.append(bar);
    }
    return el;
  }

  function renderSummary(summary, doc) {
    const tiles = [];
    if (summary.cpu !== null) tiles.push(tile('cpu', 'CPU', joined(shownValue(LOAD, summary.cpu)), 'total load', summary.cpu / 100));
    if (summary.memory !== null) {
      const memory = doc.Memory || {};
      const detail = typeof memory['Used Memory'] === 'number' && typeof memory['Total Memory'] === 'number'
        ? `${memory['Used Memory'].toFixed(1)} of ${memory['Total Memory'].toFixed(1)} GiB used` : 'used';
      tiles.push(tile('memory', 'Memory', joined(shownValue(LOAD, summary.memory)), detail, summary.memory / 100));
    }
    if (summary.hottest) {
      tiles.push(tile('hottest', 'Hottest', joined(shownValue(TEMPERATURE, summary.hottest.value)),
        `${summary.hottest.device} · ${summary.hottest.sensor}`));
    }
    for (const [id, name, pair, words] of [['disks', 'Disks', summary.disk, ['read', 'write']],
      ['network', 'Network', summary.network, ['in', 'out']]]) {
      if (!pair) continue;
      tiles.push(tile(id, name, joined(shownValue(RATE, pair[0] + pair[1])),
        `${words[0]} ${joined(shownValue(RATE, pair[0]))} · ${words[1]} ${joined(shownValue(RATE, pair[1]))}`));
    }
    summaryEl.replaceChildren(...tiles);
  }

  function rowsElement(device, rows) {
    const list = element('div', 'rows');
    for (const { sensor, value, quantity } of rows) {
      const row = element('div', quantity === FLAG ? 'reading flag' : 'reading');
      const label = element('span', 'label', sensor);
      label.title = sensor;
      row.append(label, valueElement(device, sensor, value, quantity));
      list.append(row);
    }
    return list;
  }

  // The per-core grid: a cell per core, its load as a bar and its clock.
  function coresElement(device, cores) {
    const grid = element('div', 'cores');
    for (const { core, rows } of cores) {
      const cell = element('div', 'core');
      cell.dataset.core = String(core);
      cell.append(element('span', 'core-name', String(core)));
      // The load first, in bold, then the clock and the rest.
      const ordered = [...rows].sort((a, b) => (b.quantity === LOAD) - (a.quantity === LOAD));
      for (const { sensor, value, quantity } of ordered) {
        cell.append(valueElement(device, sensor, value, quantity, quantity === LOAD ? 'core-value load' : 'core-value'));
        if (quantity === LOAD && typeof value === 'number') cell.style.setProperty('--load', `${Math.max(0, Math.min(100, value))}%`);
      }
      grid.append(cell);
    }
    return grid;
  }

  function cardFor(section) {
    let entry = cards.get(section.id);
    if (!entry) {
      const card = element('section', 'card');
      card.dataset.section = section.id;
      entry = { card, chartHost: element('div', 'chart'), chart: null, labels: '' };
      cards.set(section.id, entry);
    }
    return entry;
  }

  // The section's chart, made again when its series change.
  function updateChart(entry, section) {
    const charted = chartedReadings(section);
    const short = (device) => device.replace(/^(Network|Disk) /, '');
    const labels = charted.map(({ device, sensor }) => (section.devices.length > 1 ? `${short(device)} ${sensor}` : sensor));
    if (entry.chart && entry.labels !== labels.join('\n')) { entry.chart.destroy(); entry.chart = null; }
    if (!charted.length) return;
    if (!entry.chart) {
      entry.chart = createChart(entry.chartHost, charted[0].quantity, labels);
      entry.labels = labels.join('\n');
    }
    entry.chart.setData(history.times, charted.map(({ device, sensor }) =>
      history.series.get(keyOf(device, sensor)) || history.times.map(() => null)));
  }

  function renderSections(sections) {
    const shown = [];
    for (const section of sections) {
      const entry = cardFor(section);
      const parts = [element('h2', '', section.title)];
      if (chartedReadings(section).length) parts.push(entry.chartHost);
      for (const { device, rows, cores } of section.devices) {
        const group = element('div', 'device');
        group.dataset.device = device;
        group.append(element('h3', '', device));
        if (cores) group.append(coresElement(device, cores));
        // Beside a grid, the other per-core readings and the processor time
        // totals (counters, for graphs rather than for reading) fold away.
        const folded = cores
          ? rows.filter((row) => PER_CORE.test(row.sensor) || (row.quantity && row.quantity.type === 'counter'))
          : [];
        const plain = rows.filter((row) => !folded.includes(row));
        if (plain.length) group.append(rowsElement(device, plain));
        if (folded.length) {
          const more = element('details', 'more');
          more.open = unfolded.has(device);
          more.addEventListener('toggle', () => { if (more.open) unfolded.add(device); else unfolded.delete(device); });
          more.append(element('summary', '', `${folded.length} more readings: per core, and time totals`), rowsElement(device, folded));
          group.append(more);
        }
        if (!rows.length && !cores) group.append(element('p', 'none', 'no readings'));
        parts.push(group);
      }
      entry.card.replaceChildren(...parts);
      shown.push(entry.card);
    }
    const ids = new Set(sections.map((section) => section.id));
    for (const [id, entry] of cards) if (!ids.has(id)) { if (entry.chart) entry.chart.destroy(); cards.delete(id); }
    sectionsEl.replaceChildren(...(shown.length ? shown : [element('p', 'none', 'No devices reported.')]));
    // Charts after the cards are in the page, so that they get their width.
    for (const section of sections) updateChart(cards.get(section.id), section);
  }

  function render(doc) {
    lastDoc = doc;
    const { sections, summary } = arrange(doc);
    renderSummary(summary, doc || {});
    renderSections(sections);
  }

  // Adds buckets from /history.json: those from its first time on replace
  // what the page had; then anything older than the window goes.
  function mergeHistory({ times, series }) {
    if (!times.length) return;
    const keep = history.times.findIndex((time) => time >= times[0]);
    const cut = keep === -1 ? history.times.length : keep;
    const before = history.times.length;
    history.times = history.times.slice(0, cut).concat(times);
    const given = new Map(series.map(({ device, sensor, values }) => [keyOf(device, sensor), values]));
    for (const key of new Set([...history.series.keys(), ...given.keys()])) {
      const old = (history.series.get(key) || Array(before).fill(null)).slice(0, cut);
      history.series.set(key, old.concat(given.get(key) || times.map(() => null)));
    }
    const oldest = history.times.findIndex((time) => time > history.times[history.times.length - 1] - WINDOW_S);
    if (oldest > 0) {
      history.times = history.times.slice(oldest);
      for (const [key, values] of history.series) history.series.set(key, values.slice(oldest));
    }
  }

  async function fetchHistory() {
    const since = history.times.length ? `?since=${history.times[history.times.length - 1]}` : '';
    const response = await fetch(`/history.json${since}`, { cache: 'no-store' });
    if (response.ok) mergeHistory(await response.json());
  }

  function showProblem(text) {
    problemEl.hidden = !text;
    problemEl.textContent = text ? `The monitoring library cannot be used: ${text}` : '';
    document.body.dataset.problem = text || '';
  }

  function stateText(age) {
    const every = `every ${interval / 1000} s`;
    const late = age > Math.max(2, (3 * interval) / 1000) ? ` · readings ${age.toFixed(1)} s old: the library is slow` : '';
    return `updated ${new Date().toLocaleTimeString()} · ${every}${late}`;
  }

  async function refresh() {
    try {
      const [response] = await Promise.all([fetch('/status.json', { cache: 'no-store' }), fetchHistory()]);
      const body = await response.json();
      if (response.ok) {
        showProblem('');
        render(body);
      } else {
        showProblem(body && body.error ? body.error : `HTTP ${response.status}`);
      }
      document.body.dataset.pass = response.headers.get('X-Senscope-Pass') || '';
      stateEl.textContent = stateText(Number(response.headers.get('X-Senscope-Pass-Age')) || 0);
    } catch (error) {
      stateEl.textContent = `no answer from the server (${error.message}); retrying every ${interval / 1000} s`;
    }
    refreshes += 1;
    document.body.dataset.refreshes = String(refreshes);
    setTimeout(refresh, interval);
  }

  // Charts take their colours when made: a change of the system's scheme
  // makes them again.
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
    for (const entry of cards.values()) if (entry.chart) { entry.chart.destroy(); entry.chart = null; }
    if (lastDoc) render(lastDoc);
  });
  window.addEventListener('resize', () => { for (const entry of cards.values()) if (entry.chart) entry.chart.resize(); });

  refresh();
}());
