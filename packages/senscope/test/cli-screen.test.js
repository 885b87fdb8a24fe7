'use strict';
// The command on an 80x24 screen: the status and watch of machines of 15 and
// 64 cores fit it with every device shown, and a Ctrl-C in the middle of a
// slow pass ends watch at once with the terminal restored.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { variantDir } = require('./support/paths');
const { cliScript, linuxOnly, scratchFolder } = require('./support/linux');
const { fakeMachine } = require('./support/fake-machine');
const { inTerminal, framesOf, noTerminal } = require('./support/terminal');
const { textWidth } = require('../cli/text-width');

const baseEnv = (extra) => {
  const env = { ...process.env, ...extra };
  for (const name of ['SENSCOPE_LIBRARY', 'NO_COLOR', 'COLUMNS', 'LINES']) if (!(name in extra)) delete env[name];
  return env;
};

// A machine like the one this was built on (15 cores, two disks, three
// interfaces), and a server of 64 cores.
const machines = [
  { cores: 15, model: 'Fake EPYC 15', disks: ['vda', 'vdb'], interfaces: ['eth0', 'ifb0', 'ifb1'] },
  { cores: 64, model: 'Fake EPYC 64', disks: ['nvme0n1'], interfaces: ['eth0'] },
];
const devicesOf = ({ model, disks, interfaces }) =>
  [model, 'Memory', ...disks.map((disk) => `Disk ${disk}`), ...interfaces.map((name) => `Network ${name}`)];

function runCommand(args, env) {
  const child = spawn(process.execPath, [cliScript, ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  return new Promise((resolve) => child.on('close', (code) => resolve({ code, stdout, stderr })));
}

// Every device's name starts a line (a column), every line fits the width,
// and each core's load is in the grid.
function assertFits(lines, machine, rows) {
  const text = lines.join('\n');
  assert.ok(lines.length <= rows, `${lines.length} lines for ${rows} rows:\n${text}`);
  for (const line of lines) assert.ok(textWidth(line) <= 80, `wider than 80: ${line}`);
  for (const device of devicesOf(machine)) {
    assert.ok(lines.some((line) => new RegExp(`(^|   )${device}( |$)`).test(line)), `${device} not shown:\n${text}`);
  }
  assert.match(text, new RegExp(`Core 0-${machine.cores - 1} Clock +2445 {2}MHz`));
  const gridLines = lines.filter((line) => /^ {2}(Core Load %)? +\d+: /.test(line));
  const cells = gridLines.flatMap((line) => line.replace(/^.*?\d+:/, '').trim().split(/[ *]+/));
  assert.equal(cells.length, machine.cores, text);
}

for (const machine of machines) {
  test(`${machine.cores} cores: status and watch fit 80x24 with every device shown`, linuxOnly, async () => {
    const root = scratchFolder();
    const { tick } = fakeMachine(root, machine);
    // Counters move while the command samples, so that loads and rates have values.
    const ticker = setInterval(tick, 20);
    try {
      const status = await runCommand(['status', '--interval', '300'],
        baseEnv({ SENSCOPE_ROOT: root, COLUMNS: '80', LINES: '24' }));
      assert.equal(status.code, 0, status.stderr);
      assertFits(status.stdout.trimEnd().split('\n'), machine, 24);

      if (noTerminal) return;
      const terminal = inTerminal(['watch', '--interval', '300', '--count', '2'],
        { env: baseEnv({ SENSCOPE_ROOT: root, NO_COLOR: '1' }), rows: 24, columns: 80 });
      const { code, output } = await terminal.closed;
      assert.equal(code, 0, output);
      const frames = framesOf(output);
      assert.equal(frames.length, 2);
      // The title line, then the table; the cursor rests on the last row.
      const lines = frames[1].replace(/\x1b\[K/g, '').split('\r\n').slice(0, -1);
      assert.match(lines[0], /^senscope watch, every 300 ms/);
      assertFits(lines.slice(1), machine, 22);
      assert.doesNotMatch(frames[1], /more lines/);
    } finally {
      clearInterval(ticker);
    }
  });
}

test('Ctrl-C while a slow pass runs ends watch at once and restores the screen', { skip: noTerminal }, async () => {
  // One device whose 4,096 reading calls take 10 ms each: a pass of about 40 s.
  const scenario = path.join(scratchFolder(), 'slow.json');
  fs.writeFileSync(scenario, JSON.stringify({
    devices: [{ name: 'Slow board', readings: [{ kind: 2, index: 0, label: 'CPU', value: 40 }] }],
    delayMicros: { GetReading: 10000 },
  }));
  const started = Date.now();
  const terminal = inTerminal(['watch', '--interval', '100', '--library', variantDir('full')],
    { env: baseEnv({ SENSCOPE_SCRIPTED_SCENARIO: scenario }) });
  let typedAt;
  // The alternate screen is up at once; the first pass starts 100 ms later.
  const typing = setInterval(() => {
    if (typedAt === undefined && terminal.output().includes('\x1b[?1049h') && Date.now() - started > 1500) {
      typedAt = Date.now();
      terminal.child.stdin.write('\x03');
    }
  }, 50);
  const { code, output } = await terminal.closed;
  clearInterval(typing);
  assert.equal(code, 130, 'ended by SIGINT (script(1) reports 128 + 2)');
  assert.ok(typedAt !== undefined, 'Ctrl-C typed');
  assert.equal(framesOf(output).length, 0, 'no table: the pass had not ended');
  assert.ok(output.trimEnd().endsWith('\x1b[?25h\x1b[?1049l'), JSON.stringify(output.slice(-40)));
  // Far less than the pass would have taken, even on a loaded machine.
  assert.ok(Date.now() - typedAt < 20000, `${Date.now() - typedAt} ms after Ctrl-C`);
});
