// Running Windows programs under wine with the workarounds they need here.
//
// node.exe under wine fails at start ("Error: open EBADF") when its stdin,
// stdout or stderr is a Linux pipe. So the program gets /dev/null as stdin and
// a regular file for both outputs, and that file is streamed to our stdout
// while the program runs. The exit code comes through unchanged.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

// Windows form of a Linux path, through wine's Z: drive (the root folder).
function winPath(linuxPath) {
  return `Z:${path.resolve(linuxPath).replace(/\//g, '\\')}`;
}

function wineEnv(prefix, extra = {}) {
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', ...extra };
  delete env.DISPLAY;           // no X server: keep the display drivers quiet
  delete env.WAYLAND_DISPLAY;
  // No mono or gecko installers when a prefix is first made.
  env.WINEDLLOVERRIDES = env.WINEDLLOVERRIDES || 'mscoree,mshtml=';
  return env;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Copies what has been appended to `file` since `state.offset` to `out`.
function drain(file, state, out) {
  let fd;
  try {
    fd = fs.openSync(file, 'r');
  } catch {
    return;
  }
  try {
    const chunk = Buffer.alloc(64 * 1024);
    for (;;) {
      const n = fs.readSync(fd, chunk, 0, chunk.length, state.offset);
      if (n <= 0) break;
      state.offset += n;
      if (out) out.write(chunk.subarray(0, n));
    }
  } finally {
    fs.closeSync(fd);
  }
}

// Runs `program args` under wine and resolves with {code, signal, timedOut,
// output}. `logFile` receives the combined output; `echo` (a stream, or null)
// gets it live. On timeout the program is killed and, since a hung node.exe
// may leave children behind, this prefix's wineserver is told to end them.
async function runWine(program, args, { prefix, cwd, env = {}, logFile, echo = process.stdout,
  timeoutMs = 10 * 60 * 1000 } = {}) {
  fs.mkdirSync(path.dirname(logFile), { recursive: true });
  const fd = fs.openSync(logFile, 'w');
  const child = spawn('wine', [program, ...args], {
    cwd,
    env: wineEnv(prefix, env),
    stdio: ['ignore', fd, fd],
  });
  fs.closeSync(fd);

  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    child.kill('SIGKILL');
    spawn('wineserver', ['-k'], { env: wineEnv(prefix), stdio: 'ignore' });
  }, timeoutMs);

  const state = { offset: 0 };
  let done = null;
  child.on('exit', (code, signal) => { done = { code, signal }; });
  child.on('error', (error) => { done = { code: 127, signal: null, error }; });
  while (!done) {
    drain(logFile, state, echo);
    await sleep(200);
  }
  clearTimeout(timer);
  drain(logFile, state, echo);
  if (done.error) throw done.error;
  return { ...done, timedOut, output: fs.readFileSync(logFile, 'utf8') };
}

// Runs a wine tool (wineboot, winecfg, wineserver) to completion, quietly.
function runWineTool(tool, args, prefix) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, args, { env: wineEnv(prefix), stdio: 'ignore' });
    child.on('error', reject);
    child.on('exit', (code) => resolve(code));
  });
}

// The environment a Windows Node test run gets beside its own: every
// node.exe it starts loads spawn-retry.js first (forward slashes: NODE_OPTIONS
// reads a backslash as an escape).
function testNodeOptions() {
  return { NODE_OPTIONS: `--require=${winPath(path.join(__dirname, 'spawn-retry.js')).replace(/\\/g, '/')}` };
}

module.exports = { winPath, wineEnv, runWine, runWineTool, testNodeOptions };
