'use strict';
// The senscope command: table and JSON output, details, watch, where it
// finds its library, and its errors and exit codes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { variantDir, packageDir, libraryFile } = require('./support/paths');
const { linuxLibraryDir, fixturesDir, cliScript, hostArgs, linuxOnly, scratchFolder, copyTree } = require('./support/linux');
const { inTerminal, framesOf, noTerminal } = require('./support/terminal');

const onWindows = process.platform === 'win32';
// The library the package ships for this platform, and the folder above its lib/.
const shippedLibrary = path.join(packageDir, 'prebuilds', `${process.platform}-${process.arch}`, 'monitors',
  onWindows ? 'windows' : 'linux', 'lib', libraryFile);
// The environment that gives the command `dir` as its temporary folder.
const tempIn = (dir) => (onWindows ? { TEMP: dir, TMP: dir } : { TMPDIR: dir });

const machineTree = path.join(fixturesDir, 'linux-machine');
const cleanEnv = (extra) => {
  const env = { ...process.env, ...extra };
  for (const name of ['SENSCOPE_LIBRARY', 'SENSCOPE_ROOT', 'NO_COLOR', 'FORCE_COLOR']) if (!(name in extra)) delete env[name];
  return env;
};

function runCli(args, { env = {}, cwd = os.tmpdir() } = {}) {
  const { status, stdout, stderr } = spawnSync(process.execPath, [cliScript, ...args],
    { cwd, env: cleanEnv(env), encoding: 'utf8', timeout: 60000 });
  return { status, stdout, stderr };
}

test('status: the table of the fixture machine, grouped by device, aligned, with units', linuxOnly, () => {
  // Without --totals the table leaves out the bytes and processor times.
  const plain = runCli(['status', '--interval', '1'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(plain.status, 0, plain.stderr);
  assert.match(plain.stdout, /^Test CPU 3000\n {2}Total Load /);
  assert.doesNotMatch(plain.stdout, /Time|Bytes/);
  const { status, stdout, stderr } = runCli(['status', '--totals', '--interval', '1'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(stderr, '');
  assert.equal(status, 0);
  const blocks = stdout.split('\n\n');
  // The per-core grid leads, at full width.
  assert.match(blocks[0], new RegExp('^Test CPU 3000\n {2}Total Load +\\d+\\.\\d {2}%\n {2}Total Time {2}96\\.00 {2}s\n' +
    ' {2}Busy Time {3}15\\.00 {2}s\n {2}Core Busy Time s {2}0: 8\\.00 7\\.00\n {2}Core Clock MHz {2}0: 3100 1801\n' +
    ' {2}Core Load % {2}0: +\\d+\\.\\d +\\d+\\.\\d\n {2}Core Total Time s {2}0: 48\\.50 47\\.50$'));
  // Units by the label's last quantity word; yes/no readings without one.
  const battery = blocks.find((block) => block.startsWith('Battery BAT0\n'));
  for (const row of [/^ {2}Charge Level {8}87\.0 {2}%$/m, /^ {2}Charging {13}Yes$/m,
    /^ {2}Remaining Energy {3}45\.00 {2}Wh$/m, /^ {2}Voltage {11}12\.600 {2}V$/m]) {
    assert.match(battery, row);
  }
  // Rates of a tree whose counters never move: zero from the first table.
  assert.ok(blocks.some((block) => /^Disk sda\n {2}Busy +0\.0 {2}%\n {2}Bytes Read +1\.02 {2}MB\n {2}Bytes Written +2\.05 {2}MB\n {2}Read Rate +0 {2}B\/s\n {2}Write Rate +0 {2}B\/s$/.test(block)), stdout);
  assert.ok(blocks.includes([
    'Memory',
    '  Total Memory      16.00  GiB',
    '  Used Memory       12.00  GiB',
    '  Available Memory   4.00  GiB',
    '  Memory Load        75.0  %',
    '  Total Swap         2.00  GiB',
    '  Used Swap          1.00  GiB',
    '  Available Swap     1.00  GiB',
    '  Swap Load          50.0  %',
  ].join('\n')), stdout);
  assert.ok(blocks.includes([
    'nct6775',
    '  Current 1                 1.500  A',
    '  Fan 2                         0  RPM',
    '  Fan 2 Fault                 Yes',
    '  Fan CPU                    1180  RPM',
    '  Fan CPU Alarm                No',
    '  Package Power             65.00  W',
    '  Rear Fan                    900  RPM',
    '  SYSTIN Temperature         45.0  °C',
    '  SYSTIN Temperature Alarm     No',
    '  Temperature 2              38.5  °C',
    '  Vcore Voltage             1.104  V',
    '  Vcore Voltage Alarm         Yes',
  ].join('\n')), stdout);
  // The zone's label is the library's ("acpitz Temperature", or numbered).
  assert.match(stdout, /Thermal Zones\n {2}acpitz (0 )?Temperature {2}27\.8 {2}°C\n$/);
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

test('this machine, from another directory, with the shipped library: a load per core, memory', () => {
  const { status, stdout, stderr } = runCli(['status', '--json', '--interval', '200'], { cwd: scratchFolder() });
  assert.equal(status, 0, stderr);
  const doc = JSON.parse(stdout);
  const cpu = Object.values(doc).find((device) => device && 'Total Load' in device);
  const cores = Object.keys(cpu).filter((key) => /^Core \d+ Load$/.test(key));
  assert.equal(cores.length, os.cpus().length);
  assert.ok(doc.Memory && doc.Memory['Total Memory'] > 0);
});

test('details of the shipped library say which system they come from', () => {
  const { status, stdout, stderr } = runCli(['details'], { cwd: scratchFolder() });
  assert.equal(status, 0, stderr);
  assert.match(stdout, onWindows ? /^Windows sensors from system interfaces\nWindows: / : /^Linux sensors from sysfs and procfs under \/\n/);
  assert.match(stdout, /\nSources found:\n[^]*\nSources not found:\n/);
});

// The command names the file to init: no copy, link or change of folder, so
// nothing is written to the temporary folder.
test('a library file under any name, given by --library or SENSCOPE_LIBRARY, is loaded where it is', () => {
  const temp = scratchFolder();
  const renamed = path.join(scratchFolder(), onWindows ? 'vendor-sim.dll' : 'monitor.so');
  fs.copyFileSync(shippedLibrary, renamed);
  for (const env of [{}, { SENSCOPE_LIBRARY: renamed }]) {
    const args = ['status', '--json', '--interval', '50', ...(env.SENSCOPE_LIBRARY ? [] : ['--library', renamed])];
    const { status, stdout, stderr } = runCli(args, { env: { ...env, ...tempIn(temp) } });
    assert.equal(status, 0, stderr);
    assert.equal(stderr, '');
    assert.ok(JSON.parse(stdout).Memory['Total Memory'] > 0);
  }
  const watched = runCli(['watch', '--json', '--interval', '20', '--count', '2', '--library', renamed],
    { env: tempIn(temp) });
  assert.equal(watched.status, 0, watched.stderr);
  assert.equal(watched.stdout.trim().split('\n').length, 2);
  assert.deepEqual(fs.readdirSync(temp), []);

  // The scripted stand-in, as a folder holding lib/, reports nothing unless told: an empty table.
  const standIn = runCli(['status', '--interval', '1'], { env: { SENSCOPE_LIBRARY: variantDir('full') } });
  assert.equal(standIn.status, 0, standIn.stderr);
  assert.equal(standIn.stdout, 'No devices reported.\n');
});

test('the command loads the library it names, not a lib\\ beside the executable', { skip: !onWindows &&
  'only Windows\' loader looks beside the executable' }, () => {
  // node.exe in a folder of its own, with the scripted stand-in (which
  // reports nothing) as lib\\Telvano64.dll beside it, as an app may ship one.
  const host = scratchFolder();
  fs.copyFileSync(process.execPath, path.join(host, 'node.exe'));
  fs.mkdirSync(path.join(host, 'lib'));
  fs.copyFileSync(path.join(variantDir('full'), 'lib', libraryFile), path.join(host, 'lib', libraryFile));
  const renamed = path.join(scratchFolder(), 'vendor-sim.dll');
  fs.copyFileSync(shippedLibrary, renamed);
  for (const args of [['status', '--json', '--interval', '1', '--library', renamed], ['status', '--json', '--interval', '1']]) {
    const { status, stdout, stderr } = spawnSync(path.join(host, 'node.exe'), [cliScript, ...args],
      { env: cleanEnv({}), encoding: 'utf8' });
    assert.equal(status, 0, stderr);
    assert.ok(JSON.parse(stdout).Memory['Total Memory'] > 0, stdout);
  }
});

test('--library and SENSCOPE_LIBRARY: a folder holding lib/, or the file under any name', linuxOnly, () => {
  const elsewhere = path.join(scratchFolder(), 'monitor.so');
  fs.copyFileSync(path.join(linuxLibraryDir, 'lib', 'Telvano64.so'), elsewhere);
  const viaFile = runCli(['status', '--json', '--interval', '1', '--library', elsewhere],
    { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(viaFile.status, 0, viaFile.stderr);
  assert.equal(JSON.parse(viaFile.stdout)['Power Supply AC'].Online, 'Yes');
});

test('errors name the library and the cause, and exit 1', () => {
  const dir = scratchFolder();
  const notLibrary = path.join(dir, `text.${onWindows ? 'dll' : 'so'}`);
  fs.writeFileSync(notLibrary, 'not a library\n');
  const truncated = path.join(dir, `truncated.${onWindows ? 'dll' : 'so'}`);
  fs.writeFileSync(truncated, fs.readFileSync(shippedLibrary).subarray(0, 200));
  const noGetReading = path.join(variantDir('no871'), 'lib', libraryFile);
  const vendor = onWindows ? "; the vendor's library is the other choice: name its file with --library or SENSCOPE_LIBRARY" : '';
  const cases = [
    { args: ['--library', path.join(dir, 'missing')], error: `${path.join(dir, 'missing')}: no such file or folder` },
    { args: ['--library', dir], error: `${dir}: the folder holds no lib/${libraryFile}` },
    { args: ['--library', variantDir('no871')],
      error: `cannot use the monitoring library ${noGetReading}: missing entries: ` +
        `${onWindows ? 'ordinal 871' : 'ordinal_871'} (GetReading)${vendor}` },
    { args: ['--library', notLibrary], error: `cannot use the monitoring library ${notLibrary}: ` +
        `open failed: ${onWindows ? 'not a DLL (not a PE file)' : 'not a shared object (not an ELF file)'}${vendor}` },
    { args: ['--library', truncated],
      error: `open failed: ${onWindows ? 'not a DLL (truncated PE file)' : 'not a shared object (truncated ELF file)'}` },
  ];
  if (!onWindows) {
    cases.push({ args: [], env: { SENSCOPE_ROOT: path.join(dir, 'no-tree') },
      error: `open failed: SENSCOPE_ROOT=${path.join(dir, 'no-tree')} is not a folder` });
  }
  for (const { args, env = {}, error } of cases) {
    const { status, stdout, stderr } = runCli(['status', '--interval', '1', ...args], { env: { ...env, ...tempIn(dir) } });
    assert.equal(status, 1, `${args.join(' ')}: ${stderr}`);
    assert.equal(stdout, '');
    assert.ok(stderr.startsWith('senscope: ') && stderr.includes(error), `${args.join(' ')}: ${stderr}`);
    assert.doesNotMatch(stderr, /\n./, 'one line, no stack');
  }
});

test('with no shipped library the command says where it looked and what to do on this platform', async (t) => {
  // A copy of the command without the package's binaries beside it: as
  // installed, or in a checkout (which has the build's CMakeLists.txt).
  for (const checkout of [false, true]) {
    await t.test(checkout ? 'in a checkout' : 'as installed', () => noShippedLibrary(checkout));
  }
});

function noShippedLibrary(checkout) {
  const copy = scratchFolder();
  if (checkout) fs.writeFileSync(path.join(copy, 'CMakeLists.txt'), '');
  for (const folder of ['bin', 'cli']) fs.cpSync(path.join(__dirname, '..', folder), path.join(copy, folder), { recursive: true });
  for (const file of ['package.json', 'shipped-files.js']) fs.copyFileSync(path.join(__dirname, '..', file), path.join(copy, file));
  // Its dependencies: through a link where the host allows one (Deno reads
  // no NODE_PATH), else through NODE_PATH (wine makes no links).
  const modules = path.join(__dirname, '..', '..', '..', 'node_modules');
  try { fs.symlinkSync(modules, path.join(copy, 'node_modules'), 'junction'); } catch { /* NODE_PATH serves */ }
  const nodePath = [modules, process.env.NODE_PATH].filter(Boolean).join(path.delimiter);
  const { status, stderr } = spawnSync(process.execPath, [path.join(copy, 'bin', 'senscope.js'), 'status'],
    { env: cleanEnv({ NODE_PATH: nodePath }), encoding: 'utf8', timeout: 60000 });
  assert.equal(status, 1, stderr);
  const looked = path.join(copy, 'prebuilds', `${process.platform}-${process.arch}`, 'monitors',
    onWindows ? 'windows' : 'linux', 'lib', libraryFile);
  assert.ok(stderr.startsWith(`senscope: no monitoring library found; looked for ${looked} and `), stderr);
  assert.match(stderr, onWindows ? /reinstall the package, which ships one, or name the vendor's library/
    : checkout ? /\(build it with npm install, or name one with --library/ : /\(reinstall the package, which ships one, or name one with --library/);
}

test('a bad command line gets one line saying what is wrong and a hint, exit 2; --help and --version exit 0', () => {
  const cases = [
    [[], 'no command given; the commands are status, details, watch, serve'],
    [['bogus'], 'unknown command "bogus"; the commands are status, details, watch, serve'],
    [['status', 'extra'], 'status takes no argument, but was given "extra"'],
    [['status', '--bogus'], 'unknown option --bogus'],
    [['status', '--interval', '0'], '--interval takes a whole number from 1 to 3600000, not "0"'],
    [['watch', '--interval', '1.5'], '--interval takes a whole number from 1 to 3600000, not "1.5"'],
    [['details', '--json'], 'details takes no --json'],
    [['details', '--device', 'cpu'], 'details takes no --device'],
    [['status', '--count', '2'], '--count is for watch only'],
    [['status', '--json', '--device', 'cpu'], '--device picks rows of the table; --json prints the whole document'],
    [['status', '--json', '--totals'], '--totals adds rows to the table; --json prints the whole document'],
    [['serve', '--totals'], 'serve takes no --totals'],
    [['status', '--library'], "option '--library <value>' argument missing"],
  ];
  for (const [args, message] of cases) {
    const { status, stdout, stderr } = runCli(args);
    assert.equal(status, 2, `${args.join(' ')}: ${stderr}`);
    assert.equal(stdout, '');
    assert.equal(stderr, `senscope: ${message}\nRun "senscope --help" for the commands and options.\n`, args.join(' '));
  }
  const help = runCli(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: senscope/);
  // The library file and the environment of this platform only.
  assert.ok(help.stdout.includes(`lib/${libraryFile}`));
  assert.ok(!help.stdout.includes(onWindows ? 'Telvano64.so' : 'Telvano64.dll'), help.stdout);
  assert.equal(help.stdout.includes('SENSCOPE_ROOT'), !onWindows);
  const version = runCli(['--version']);
  assert.equal(version.status, 0);
  assert.equal(version.stdout, `senscope ${require('../package.json').version}\n`);
});

test('--device shows the devices whose name holds one of the texts; none matching is an error', linuxOnly, () => {
  const picked = runCli(['status', '--interval', '1', '--device', 'memory', '--device', 'BAT'],
    { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(picked.status, 0, picked.stderr);
  assert.deepEqual(picked.stdout.split('\n').filter((line) => /^\S/.test(line)), ['Battery BAT0', 'Memory']);
  const none = runCli(['status', '--interval', '1', '--device', 'gpu'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(none.status, 1);
  assert.match(none.stderr, /^senscope: no device matches "gpu"; the devices are: Battery BAT0, Disk sda, Memory, nct6775, /);
});

test('names, labels and details text reach the terminal with their control characters escaped, but not --json', () => {
  // The stand-in reports raw bytes as a vendor's library may (the Linux
  // library cleans its own names before they get this far).
  const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
  const name = 'evil\x1b]0;owned\x07';
  const label = '\x1b[31mred\x07\x01 Voltage';
  const scenario = path.join(scratchFolder(), 'escapes.json');
  fs.writeFileSync(scenario, JSON.stringify({
    details: { hex: hex(`${name} (1 reading)\n`) },
    devices: [{ nameHex: hex(name), readings: [{ kind: 1, index: 0, labelHex: hex(label), unit: 'V', value: 1.104 }] }],
  }));
  const env = { SENSCOPE_LIBRARY: variantDir('full'), SENSCOPE_SCRIPTED_SCENARIO: scenario };
  const table = runCli(['status', '--interval', '1'], { env });
  assert.equal(table.status, 0, table.stderr);
  assert.match(table.stdout, /^evil\\x1b\]0;owned\\x07\n/m);
  assert.match(table.stdout, /^ {2}\\x1b\[31mred\\x07\\x01 Voltage +1\.104 {2}V$/m);
  const watched = runCli(['watch', '--interval', '1', '--count', '1'], { env });
  assert.match(watched.stdout, /^ {2}\\x1b\[31mred\\x07\\x01 Voltage/m);
  const details = runCli(['details'], { env });
  assert.equal(details.stdout, 'evil\\x1b]0;owned\\x07 (1 reading)\n');
  for (const { stdout } of [table, watched, details]) assert.doesNotMatch(stdout, /[\x00-\x09\x0b-\x1f\x7f]/);
  const json = runCli(['status', '--json', '--interval', '1'], { env });
  assert.equal(JSON.parse(json.stdout)[name][label], 1.104);
});

test('status into a full disk: a one-line message and exit 1, no stack trace', { skip: linuxOnly.skip
  || (!fs.existsSync('/dev/full') && 'this system has no /dev/full') }, () => {
  const fd = fs.openSync('/dev/full', 'w');
  try {
    const { status, stderr } = spawnSync(process.execPath, [cliScript, 'status', '--interval', '1'],
      { env: cleanEnv({ SENSCOPE_ROOT: machineTree }), stdio: ['ignore', fd, 'pipe'], encoding: 'utf8', timeout: 60000 });
    assert.equal(stderr, 'senscope: cannot write the output (ENOSPC: no space left on device, write)\n');
    assert.equal(status, 1);
  } finally {
    fs.closeSync(fd);
  }
});

test('watch without a terminal: one table after another, changed values marked', linuxOnly, () => {
  const { status, stdout } = runCli(['watch', '--interval', '20', '--count', '2'], { env: { SENSCOPE_ROOT: machineTree } });
  assert.equal(status, 0);
  const tables = stdout.split(/\n(?=Test CPU 3000\n)/);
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

test('watch ends by SIGINT, as a Ctrl-C ends a command, after its last whole table', { skip: linuxOnly.skip && 'kill() ends a Windows process at once, with no signal to handle' }, async () => {
  const child = spawn(process.execPath, [cliScript, 'watch', '--interval', '50'],
    { env: cleanEnv({ SENSCOPE_ROOT: machineTree }), stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  await new Promise((resolve) => child.stdout.on('data', (chunk) => {
    stdout += chunk;
    if (stdout.includes('Thermal Zones')) resolve();
  }));
  child.kill('SIGINT');
  const [code, signal] = await new Promise((resolve) => child.on('close', (...end) => resolve(end)));
  assert.deepEqual([code, signal], [null, 'SIGINT']);
  assert.match(stdout, /acpitz (0 )?Temperature {2}27\.8 {2}°C\n$/);
});

// watch as a terminal sees it, in a child: a signal handled once the first
// table is drawn, emitted as Node emits it for Ctrl-C (SIGINT) and, on
// Windows, Ctrl-Break (SIGBREAK); what the child wrote, and how it ended.
async function watchEndedBy(signal) {
  const script = `
    const { watch } = require(${JSON.stringify(path.join(packageDir, 'cli', 'watch.js'))});
    const { stylesFor } = require(${JSON.stringify(path.join(packageDir, 'cli', 'style.js'))});
    const out = { isTTY: true, columns: 80, rows: 24, write: (text) => process.stdout.write(text) };
    const session = { statusText: async () => { setTimeout(() => process.emit('${signal}', '${signal}'), 50); return '{"Board":{"Fan CPU":1200}}'; } };
    watch(session, { interval: 1000, count: 0, json: false, devices: [], out, colors: stylesFor({ isTTY: false }, {}), environment: {} });`;
  const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  // A signal left unhandled leaves it running: ended here, as a failure.
  const guard = setTimeout(() => child.kill('SIGKILL'), 20000);
  const [code, endSignal] = await new Promise((resolve) => child.on('close', (...end) => resolve(end)));
  clearTimeout(guard);
  return { code, signal: endSignal, stdout };
}

test('watch restores the screen on Ctrl-C and ends as a shell expects of it, with 130 on Windows', async () => {
  const cases = [['SIGINT', onWindows ? [130, null] : [null, 'SIGINT']]];
  if (onWindows) cases.push(['SIGBREAK', [128 + os.constants.signals.SIGBREAK, null]]);
  for (const [signal, ending] of cases) {
    const { code, signal: ended, stdout } = await watchEndedBy(signal);
    assert.deepEqual([code, ended], ending, signal);
    assert.match(stdout, /Fan CPU/, signal);
    assert.ok(stdout.endsWith('\x1b[?25h\x1b[?1049l'), `${signal}: the screen was not restored: ${JSON.stringify(stdout.slice(-40))}`);
  }
});

test('watch ends quietly when its reader goes away', async () => {
  // The fixture tree on Linux; the shipped library reads this machine on Windows.
  const child = spawn(process.execPath, [cliScript, 'watch', '--interval', '10'],
    { env: cleanEnv(onWindows ? {} : { SENSCOPE_ROOT: machineTree }), stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  child.stdout.once('data', () => child.stdout.destroy());
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.equal(stderr, '');
  assert.equal(code, 0);
});

test('watch on a terminal: drawn in place on the alternate screen, marks in colour, Ctrl-C restores the screen',
  { skip: linuxOnly.skip || noTerminal }, async () => {
    const tree = copyTree('linux-machine');
    // A sensor that moves between tables: the thermal zone counts up.
    const zone = path.join(tree, 'sys', 'class', 'thermal', 'thermal_zone0', 'temp');
    let temperature = 27800;
    const ticker = setInterval(() => {
      fs.writeFileSync(`${zone}.new`, String(temperature += 1000));
      fs.renameSync(`${zone}.new`, zone);  // never seen half written
    }, 10);
    // A Ctrl-C typed into the terminal reaches the command as SIGINT. The
    // terminal is large enough for every reading of the fixture machine.
    const run = async (extra) => {
      const terminal = inTerminal(['watch', '--interval', '100'],
        { env: cleanEnv({ SENSCOPE_ROOT: tree, ...extra }), rows: 50, columns: 120 });
      let typed = false;
      terminal.child.stdout.on('data', () => {
        if (!typed && framesOf(terminal.output()).length >= 3) {
          typed = true;
          terminal.child.stdin.write('\x03');
        }
      });
      return terminal.closed;
    };
    try {
      // script(1) exits with 128 + the signal that ended the command.
      const colour = await run({});
      assert.equal(colour.code, 130);
      assert.ok(colour.output.startsWith('\x1b[?1049h\x1b[?25l'), JSON.stringify(colour.output.slice(0, 40)));
      assert.ok(colour.output.trimEnd().endsWith('\x1b[?25h\x1b[?1049l'), JSON.stringify(colour.output.slice(-40)));
      assert.ok(framesOf(colour.output).length >= 3, 'tables drawn from the top');
      assert.match(colour.output, /\* acpitz (0 )?Temperature {2}\x1b\[33m\d+\.\d\x1b\[39m/);

      const plain = await run({ NO_COLOR: '1' });
      assert.equal(plain.code, 130);
      assert.match(plain.output, /\* acpitz (0 )?Temperature {2}\d+\.\d {2}°C/);
      assert.doesNotMatch(plain.output, /\x1b\[(1|2|33)m/, 'NO_COLOR: no colour');
    } finally {
      clearInterval(ticker);
    }
  });
