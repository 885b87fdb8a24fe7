'use strict';
// The senscope command: table and JSON output, details, watch, where it
// finds its library, and its errors and exit codes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { variantDir } = require('./support/paths');
const { linuxLibraryDir, fixturesDir, cliScript, hostArgs, linuxOnly, scratchFolder } = require('./support/linux');

const machineTree = path.join(fixturesDir, 'linux-machine');
const cleanEnv = (extra) => {
  const env = { ...process.env, ...extra };
  for (const name of ['SENSCOPE_LIBRARY', 'NO_COLOR', 'FORCE_COLOR']) if (!(name in extra)) delete env[name];
  return env;
};

function runCli(args, { env = {}, cwd = os.tmpdir() } = {}) {
  const { status, stdout, stderr } = spawnSync(process.execPath, [cliScript, ...args],
    { cwd, env: cleanEnv(env), encoding: 'utf8', timeout: 60000 });
  return { status, stdout, stderr };
}

test('status: the table of the fixture machine, grouped by device, aligned, with units', linuxOnly, () => {
  const { status, stdout, stderr } = runCli(['status', '--interval', '1'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(stderr, '');
  assert.equal(status, 0);
  const blocks = stdout.split('\n\n');
  assert.equal(blocks[0], [
    'Battery BAT0',
    '  Charge Level                87.0  %',
    '  Charging                     Yes',
    '  Fully Charged                 No',
    '  Remaining Energy           45.00  Wh',
    '  Voltage                   12.600  V',
  ].join('\n'));
  // Rates of a tree whose counters never move: zero from the first table.
  assert.ok(blocks.includes('Disk sda\n  Busy                         0.0  %\n  Read Rate                      0  B/s\n  Write Rate                     0  B/s'), stdout);
  assert.ok(blocks.includes([
    'Memory',
    '  Total Memory               16.00  GB',
    '  Total Swap                  2.00  GB',
    '  Available Memory            4.00  GB',
    '  Available Swap              1.00  GB',
    '  Memory Load                 75.0  %',
    '  Swap Load                   50.0  %',
    '  Used Memory                12.00  GB',
    '  Used Swap                   1.00  GB',
  ].join('\n')), stdout);
  assert.ok(blocks.includes([
    'nct6775',
    '  Current 1                  1.500  A',
    '  Fan 2                          0  RPM',
    '  Fan 2 Fault                  Yes',
    '  Fan CPU                     1180  RPM',
    '  Fan CPU Alarm                 No',
    '  Package Power              65.00  W',
    '  Rear Fan                     900  RPM',
    '  SYSTIN Temperature          45.0  °C',
    '  SYSTIN Temperature Alarm      No',
    '  Temperature 2               38.5  °C',
    '  Vcore Voltage              1.104  V',
    '  Vcore Voltage Alarm          Yes',
  ].join('\n')), stdout);
  assert.ok(stdout.endsWith('Thermal Zones\n  acpitz 0 Temperature        27.8  °C\n'), stdout);
  assert.doesNotMatch(stdout, /\x1b/, 'no colour or cursor codes when not on a terminal');
});

test('status --json prints the status document as the addon gives it', linuxOnly, () => {
  const { status, stdout } = runCli(['status', '--json', '--interval', '1'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(status, 0);
  assert.match(stdout, /^\{"Battery BAT0":\{"Charge Level":87\.0,"Charging":"Yes",/);
  assert.ok(stdout.endsWith('"nvme Example SSD 1TB":{"Temperature 1":35.85,"Temperature 2":40.0}}\n'), stdout);
  assert.equal(JSON.parse(stdout)['Power Supply AC'].Online, 'Yes');
});

test('details prints the library text', linuxOnly, () => {
  const { status, stdout } = runCli(['details'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(status, 0);
  assert.match(stdout, /^Linux sensors from sysfs and procfs under .*linux-machine\nKernel: Linux 6\.1\.0-test\n/);
});

test('this machine, from another directory, with the shipped library: a load per core', linuxOnly, () => {
  const { status, stdout } = runCli(['status', '--json', '--interval', '200'], { cwd: scratchFolder() });
  assert.equal(status, 0);
  const doc = JSON.parse(stdout);
  const cpu = Object.values(doc).find((device) => device && 'Total Load' in device);
  const cores = Object.keys(cpu).filter((key) => /^Core \d+ Load$/.test(key));
  assert.equal(cores.length, os.cpus().length);
  assert.ok(doc.Memory && doc.Memory['Total Memory'] > 0);
});

test('--library and SENSCOPE_LIBRARY: a folder holding lib/, or the file under any name', linuxOnly, () => {
  const elsewhere = path.join(scratchFolder(), 'monitor.so');
  fs.copyFileSync(path.join(linuxLibraryDir, 'lib', 'Telvano64.so'), elsewhere);
  const viaFile = runCli(['status', '--json', '--interval', '1', '--library', elsewhere],
    { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(viaFile.status, 0, viaFile.stderr);
  assert.equal(JSON.parse(viaFile.stdout)['Power Supply AC'].Online, 'Yes');

  // The scripted stand-in reports nothing unless told: an empty table.
  const viaEnv = runCli(['status', '--interval', '1'], { env: { SENSCOPE_LIBRARY: variantDir('full') } });
  assert.equal(viaEnv.status, 0, viaEnv.stderr);
  assert.equal(viaEnv.stdout, 'No devices reported.\n');
});

test('errors name the library and the cause, and exit 1', linuxOnly, () => {
  const dir = scratchFolder();
  const notElf = path.join(dir, 'text.so');
  fs.writeFileSync(notElf, 'not a library\n');
  const truncated = path.join(dir, 'truncated.so');
  fs.writeFileSync(truncated, fs.readFileSync(path.join(linuxLibraryDir, 'lib', 'Telvano64.so')).subarray(0, 200));
  const cases = [
    { args: ['--library', path.join(dir, 'missing')], error: `${path.join(dir, 'missing')}: no such file or folder` },
    { args: ['--library', dir], error: `${dir}: the folder holds no lib/Telvano64.so` },
    { args: ['--library', variantDir('no871')],
      error: `cannot use the monitoring library ${variantDir('no871')}/lib/Telvano64.so: missing entries: ordinal_871 (GetReading)` },
    { args: ['--library', notElf], error: `cannot use the monitoring library ${notElf}: open failed: not a shared object (not an ELF file)` },
    { args: ['--library', truncated], error: 'open failed: not a shared object (truncated ELF file)' },
    { args: [], env: { SENSCOPE_ROOT: path.join(dir, 'no-tree') },
      error: `open failed: SENSCOPE_ROOT=${path.join(dir, 'no-tree')} is not a folder` },
  ];
  for (const { args, env = {}, error } of cases) {
    const { status, stdout, stderr } = runCli(['status', '--interval', '1', ...args], { env });
    assert.equal(status, 1, `${args.join(' ')}: ${stderr}`);
    assert.equal(stdout, '');
    assert.ok(stderr.startsWith('senscope: ') && stderr.includes(error), `${args.join(' ')}: ${stderr}`);
  }
});

test('bad command lines print the usage and exit 2; --help prints it and exits 0', () => {
  for (const args of [[], ['bogus'], ['status', '--bogus'], ['status', '--interval', '0'],
    ['watch', '--interval', '1.5'], ['details', '--json'], ['status', '--count', '2'], ['status', 'details'],
    ['status', '--library']]) {
    const { status, stdout, stderr } = runCli(args);
    assert.equal(status, 2, `${args.join(' ')}: ${stderr}`);
    assert.equal(stdout, '');
    assert.match(stderr, /^senscope: .+\n\nUsage: senscope <command> \[options\]/, args.join(' '));
  }
  const help = runCli(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: senscope/);
});

test('watch without a terminal: one table after another, changed values marked', linuxOnly, () => {
  const { status, stdout } = runCli(['watch', '--interval', '20', '--count', '2'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(status, 0);
  const tables = stdout.split(/\n(?= *Battery BAT0\n)/);
  assert.equal(tables.length, 2);
  assert.doesNotMatch(stdout, /\x1b/);
  // Nothing changes in a still tree: no marks.
  assert.ok(tables.every((table) => !/^\*/m.test(table)));

  const json = runCli(['watch', '--json', '--interval', '20', '--count', '3'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(json.status, 0);
  const lines = json.stdout.trim().split('\n');
  assert.equal(lines.length, 3);
  for (const line of lines) assert.equal(JSON.parse(line)['Power Supply AC'].Online, 'Yes');
});

test('watch stops cleanly on SIGINT', linuxOnly, async () => {
  const child = spawn(process.execPath, [cliScript, 'watch', '--interval', '50'],
    { env: cleanEnv({ SENSCOPE_ROOT: machineTree }), stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  await new Promise((resolve) => child.stdout.on('data', (chunk) => {
    stdout += chunk;
    if (stdout.includes('Thermal Zones')) resolve();
  }));
  child.kill('SIGINT');
  const [code, signal] = await new Promise((resolve) => child.on('close', (...end) => resolve(end)));
  // Deno reports the signal it sent, not the exit code of a child that handled it.
  if (process.versions.deno) assert.equal(signal, 'SIGINT');
  else assert.equal(code, 0);
  assert.ok(stdout.endsWith('acpitz 0 Temperature        27.8  °C\n'), stdout);
});

test('watch ends quietly when its reader goes away', linuxOnly, async () => {
  const child = spawn(process.execPath, [cliScript, 'watch', '--interval', '10'],
    { env: cleanEnv({ SENSCOPE_ROOT: machineTree }), stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  child.stdout.once('data', () => child.stdout.destroy());
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.equal(stderr, '');
  assert.equal(code, 0);
});

test('watch on a terminal: drawn in place on the alternate screen, marks in colour, Ctrl-C restores the screen',
  { skip: linuxOnly.skip || (!fs.existsSync('/usr/bin/script') && 'script(1) is not installed') }, async () => {
    const dir = scratchFolder();
    const tree = path.join(dir, 'tree');
    fs.cpSync(machineTree, tree, { recursive: true });
    // A sensor that moves between tables: the thermal zone counts up.
    const zone = path.join(tree, 'sys', 'class', 'thermal', 'thermal_zone0', 'temp');
    let temperature = 27800;
    const ticker = setInterval(() => {
      fs.writeFileSync(`${zone}.new`, String(temperature += 1000));
      fs.renameSync(`${zone}.new`, zone);  // never seen half written
    }, 10);
    // The command runs in the pseudo-terminal of script(1); a Ctrl-C typed
    // into it reaches the command as SIGINT, and script exits with its code.
    // script(1) starts the command through $SHELL -c, and a shell that stays
    // as the command's parent (dash does) is in the same foreground group:
    // it dies of the SIGINT the command handles. So the shell is fixed and
    // replaces itself with the command.
    // Libraries preloaded into this host (the sanitizer runs) go to the
    // command only: script(1) itself crashes under some of them.
    const preload = process.env.LD_PRELOAD ? ['env', `LD_PRELOAD=${process.env.LD_PRELOAD}`] : [];
    const command = 'exec ' + [...preload, process.execPath, ...hostArgs, cliScript, 'watch', '--interval', '100']
      .map((word) => `'${word.replace(/'/g, `'\\''`)}'`).join(' ');
    const run = (extra) => new Promise((resolve) => {
      const env = cleanEnv({ SENSCOPE_ROOT: tree, TERM: 'xterm', SHELL: '/bin/sh', ...extra });
      delete env.LD_PRELOAD;
      const child = spawn('script', ['-qec', command, '/dev/null'],
        { env, stdio: ['pipe', 'pipe', 'pipe'] });
      let stdout = '';
      let typed = false;
      child.stdout.on('data', (chunk) => {
        stdout += chunk;
        if (!typed && stdout.split('\x1b[H').length > 3) {
          typed = true;
          child.stdin.write('\x03');
        }
      });
      child.on('close', (code) => resolve({ code, stdout }));
    });
    try {
      const colour = await run({});
      assert.equal(colour.code, 0);
      assert.ok(colour.stdout.startsWith('\x1b[?1049h\x1b[?25l'), JSON.stringify(colour.stdout.slice(0, 40)));
      assert.ok(colour.stdout.trimEnd().endsWith('\x1b[?25h\x1b[?1049l'), JSON.stringify(colour.stdout.slice(-40)));
      assert.ok(colour.stdout.split('\x1b[H').length > 3, 'tables drawn from the top');
      assert.match(colour.stdout, /\*\s+acpitz 0 Temperature\s+\x1b\[33m\d+\.\d\x1b\[39m/);

      const plain = await run({ NO_COLOR: '1' });
      assert.equal(plain.code, 0);
      assert.match(plain.stdout, /\*\s+acpitz 0 Temperature\s+\d+\.\d  °C/);
      assert.doesNotMatch(plain.stdout, /\x1b\[(1|2|33)m/, 'NO_COLOR: no colour');
    } finally {
      clearInterval(ticker);
    }
  });
