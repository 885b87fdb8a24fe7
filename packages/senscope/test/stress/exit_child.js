'use strict';
// Exits the process while requests are pending: some wait for an init that
// never comes, some run, some are queued, in Workers too. The process must
// end on its own with exit code 0, whatever was in flight.
const path = require('path');
const { Worker } = require('worker_threads');
const { generator } = require('./random');
const { standins } = require('./standins');
const { packageDir } = require('../support/paths');

const [seed, standin] = [Number(process.argv[2]), process.argv[3]];
const random = generator(seed);
standins[standin].watch();
const { senscope } = require(packageDir);

if (random.chance(0.5)) {
  // A Worker that exits itself with requests in flight, and one that is left
  // running when the process exits.
  const source = `const { senscope } = require(${JSON.stringify(packageDir)});
    const m = new senscope(); m.init(1); m.status(); m.details(); new senscope().status();
    setTimeout(() => process.exit(0), ${random.below(30)});`;
  new Worker(source, { eval: true });
  new Worker(source.replace(/process\.exit\(0\)/, '0'), { eval: true });
}

const instances = Array.from({ length: 1 + random.below(6) }, () => new senscope());
for (const instance of instances) {
  if (random.chance(0.7)) instance.init(random.chance(0.5) ? 1 : 0x80040);
  for (let i = random.below(6); i > 0; i -= 1) {
    if (random.chance(0.5)) instance.status(); else instance.details();
  }
  if (random.chance(0.2)) instance.deInit();
}
setTimeout(() => process.exit(0), random.below(60));
