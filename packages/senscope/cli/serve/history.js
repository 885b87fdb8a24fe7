'use strict';
// The last 15 minutes of every numeric reading, kept by the server so that a
// new page shows them at once. Memory is bounded whatever the interval and
// the number of readings: the window is cut into buckets of equal width, at
// most POINTS_PER_SERIES of them and at most POINT_BUDGET points over all
// series, each bucket the mean of the passes that fell in it. More readings
// make the buckets wider (coarser points), never the store larger; past
// POINT_BUDGET / MIN_POINTS readings (8,738, each in MIN_POINTS buckets of
// 30 s), further ones have no history.

const WINDOW_MS = 15 * 60 * 1000;
const POINTS_PER_SERIES = 900;
// 10 bytes a point (a mean and a 16-bit count): at most 2.5 MiB.
const POINT_BUDGET = 256 * 1024;
const MIN_POINTS = 30;

class History {
  constructor({ windowMs = WINDOW_MS, pointsPerSeries = POINTS_PER_SERIES, budget = POINT_BUDGET } = {}) {
    this.windowMs = windowMs;
    this.maxPoints = pointsPerSeries;
    this.budget = budget;
    this.series = new Map();  // device → Map(sensor → { device, sensor, means, counts })
    this.count = 0;
    this.layout(1);
  }

  // Bucket count and width for `count` series; the bucket of each slot.
  layout(count) {
    this.points = Math.max(MIN_POINTS, Math.min(this.maxPoints, Math.floor(this.budget / Math.max(1, count))));
    this.widthMs = Math.ceil(this.windowMs / this.points);
    this.buckets = new Float64Array(this.points).fill(-1);
  }

  // Adds one pass's document at time `at` (ms).
  add(doc, at) {
    const numeric = [];
    for (const [device, readings] of Object.entries(doc || {})) {
      if (!readings || typeof readings !== 'object') continue;
      for (const [sensor, value] of Object.entries(readings)) {
        if (typeof value === 'number' && Number.isFinite(value)) numeric.push([device, sensor, value]);
      }
    }
    const room = Math.floor(this.budget / MIN_POINTS) - this.count;
    const added = numeric.filter(([device, sensor]) => !this.entry(device, sensor)).slice(0, Math.max(0, room));
    if (added.length) this.grow(added);
    const bucket = Math.floor(at / this.widthMs);
    const slot = bucket % this.points;
    if (this.buckets[slot] !== bucket) this.clearSlot(slot, bucket);
    for (const [device, sensor, value] of numeric) {
      const entry = this.entry(device, sensor);
      if (!entry) continue;
      const count = entry.counts[slot];
      if (count === 0xffff) continue;
      entry.means[slot] = (entry.means[slot] * count + value) / (count + 1);
      entry.counts[slot] = count + 1;
    }
  }

  // New series; when they make the buckets coarser, the old points are
  // merged into the new buckets (means weighted by their counts). Readings
  // past budget / MIN_POINTS are not kept.
  grow(added) {
    const old = { points: this.points, widthMs: this.widthMs, buckets: this.buckets };
    this.layout(this.count + added.length);
    const fresh = () => ({ means: new Float64Array(this.points), counts: new Uint16Array(this.points) });
    if (this.points !== old.points) {
      for (const entry of this.entries()) {
        const { means, counts } = entry;
        Object.assign(entry, fresh());
        for (let i = 0; i < old.points; i++) {
          if (old.buckets[i] < 0 || counts[i] === 0) continue;
          const bucket = Math.floor((old.buckets[i] * old.widthMs) / this.widthMs);
          const slot = bucket % this.points;
          if (this.buckets[slot] !== bucket) {
            if (this.buckets[slot] > bucket) continue;
            this.clearSlot(slot, bucket);
          }
          const total = Math.min(0xffff, entry.counts[slot] + counts[i]);
          entry.means[slot] = (entry.means[slot] * entry.counts[slot] + means[i] * counts[i]) / (entry.counts[slot] + counts[i]);
          entry.counts[slot] = total;
        }
      }
    } else {
      this.buckets = old.buckets;
    }
    for (const [device, sensor] of added) {
      if (!this.series.has(device)) this.series.set(device, new Map());
      this.series.get(device).set(sensor, { device, sensor, ...fresh() });
    }
    this.count += added.length;
  }

  entry(device, sensor) {
    const sensors = this.series.get(device);
    return sensors && sensors.get(sensor);
  }

  * entries() {
    for (const sensors of this.series.values()) yield* sensors.values();
  }

  clearSlot(slot, bucket) {
    this.buckets[slot] = bucket;
    for (const entry of this.entries()) {
      if (entry.means.length === this.points) { entry.means[slot] = 0; entry.counts[slot] = 0; }
    }
  }

  // { step, times, series: [{ device, sensor, values }] } of the buckets of
  // the window up to `now` (times in seconds, where a bucket starts; values
  // null where a reading had none), only those from `since` (seconds) on if
  // given.
  toJSON(now, since = -Infinity) {
    const last = Math.floor(now / this.widthMs);
    const slots = [];
    for (let bucket = last - this.points + 1; bucket <= last; bucket++) {
      const slot = ((bucket % this.points) + this.points) % this.points;
      const time = bucket * this.widthMs / 1000;
      if (this.buckets[slot] === bucket && time >= since) slots.push([slot, time]);
    }
    const round = (value) => Number(value.toPrecision(6));
    return {
      step: this.widthMs / 1000,
      times: slots.map(([, time]) => time),
      series: [...this.entries()].map(({ device, sensor, means, counts }) => ({
        device, sensor, values: slots.map(([slot]) => (counts[slot] ? round(means[slot]) : null)),
      })),
    };
  }

  // The points held, over all series: never more than the budget.
  get size() {
    return this.count * this.points;
  }
}

module.exports = { History, WINDOW_MS, POINTS_PER_SERIES, POINT_BUDGET, MIN_POINTS };
