// A section's chart: uPlot with a time axis and one value axis shared by all
// its series, in the quantity's base unit, its ticks in units that scale
// (B/s, kB/s, MB/s). Loads and levels always span 0-100 %, and a flat line
// stays flat: the value axis never shrinks below a span set per quantity.
// Colours come from the page's stylesheet, so charts follow dark and light.
(function () {
  'use strict';
  const { baseValue, scaledValue } = window.senscopeQuantities;

  // Per metric: the least span of the value axis (base units), whether it
  // starts at 0, a fixed range, and the text of a tick.
  const AXES = {
    senscope_load_ratio: { fixed: [0, 1], tick: (v) => `${Math.round(v * 100)} %` },
    senscope_level_ratio: { fixed: [0, 1], tick: (v) => `${Math.round(v * 100)} %` },
    senscope_rate_bytes_per_second: { least: 1000, fromZero: true },
    senscope_temperature_celsius: { least: 10, tick: (v) => `${v} °C` },
    senscope_fan_rpm: { least: 500, fromZero: true, tick: (v) => `${v}` },
    senscope_voltage_volts: { least: 0.5, tick: (v) => `${v} V` },
  };

  const cssVar = (name, fallback) => getComputedStyle(document.documentElement).getPropertyValue(name).trim() || fallback;
  const palette = () => Array.from({ length: 8 }, (_, i) => cssVar(`--series-${i}`, '#2f6fd6'));

  // "1 MB/s" rather than "1.00 MB/s" on an axis.
  function scaledTick(quantity, value) {
    const [text, unit] = scaledValue(quantity, value);
    return `${Number(text)} ${unit}`;
  }

  function valueRange(axis) {
    return (u, min, max) => {
      if (axis.fixed) return axis.fixed;
      if (min === null || max === null || !Number.isFinite(min)) return [0, axis.least || 1];
      let low = axis.fromZero ? Math.min(0, min) : min;
      let high = max;
      const least = axis.least || 1;
      if (high - low < least) {
        const middle = (high + low) / 2;
        low = axis.fromZero ? low : middle - least / 2;
        high = axis.fromZero ? low + Math.max(least, high - low) : middle + least / 2;
      }
      const pad = (high - low) * 0.08;
      return [axis.fromZero ? low : low - pad, high + pad];
    };
  }

  // host: the element to draw in; quantity: of every series; labels: the
  // series' names. Returns { setData(times, columns), resize(), destroy() }
  // with columns in the document's units.
  function createChart(host, quantity, labels) {
    const axis = AXES[quantity.metric] || { least: 1 };
    const tick = axis.tick || (quantity.steps ? (v) => scaledTick(quantity, v) : (v) => `${v} ${quantity.unit}`.trim());
    const ink = cssVar('--dim', '#6b7585');
    const grid = cssVar('--line', '#e3e6eb');
    const colours = palette();
    const width = () => Math.max(200, Math.floor(host.getBoundingClientRect().width));
    const plot = new uPlot({
      width: width(), height: 130,
      cursor: { drag: { x: false, y: false } },
      legend: { show: labels.length > 1, live: false },
      scales: { x: { time: true }, y: { range: valueRange(axis) } },
      axes: [
        { stroke: ink, grid: { stroke: grid, width: 1 }, ticks: { stroke: grid }, size: 28, font: '11px system-ui' },
        { stroke: ink, grid: { stroke: grid, width: 1 }, ticks: { stroke: grid }, size: 72, font: '11px system-ui',
          values: (u, splits) => splits.map(tick) },
      ],
      series: [{}, ...labels.map((label, i) => ({
        label, stroke: colours[i % colours.length], width: 1.5, spanGaps: false, points: { show: false },
        value: (u, v) => (v === null ? '–' : tick(v)),
      }))],
    }, [[], ...labels.map(() => [])], host);
    host.dataset.series = String(labels.length);
    return {
      setData(times, columns) {
        plot.setData([times, ...columns.map((column) => column.map((v) => (v === null ? null : baseValue(quantity, v))))]);
        const { min, max } = plot.scales.y;
        host.dataset.points = String(times.length);
        host.dataset.yRange = `${min} ${max}`;
      },
      resize() { plot.setSize({ width: width(), height: 130 }); },
      destroy() { plot.destroy(); },
    };
  }

  window.senscopeCharts = { createChart };
}());
