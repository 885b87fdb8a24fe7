'use strict';
// Runs the senscope command in a pseudo-terminal of a given size, through
// script(1), and collects what it draws.
const { spawn } = require('child_process');
const fs = require('fs');
const { cliScript, hostArgs } = require('./linux');

// Why a case that needs a pseudo-terminal cannot run here, or undefined.
const noTerminal = process.platform === 'win32' ? 'no pseudo-terminals for Windows node.exe under wine'
  : !fs.existsSync('/usr/bin/script') ? 'script(1) is not installed' : undefined;

const quote = (word) => `'${word.replace(/'/g, `'\\''`)}'`;

// Starts `senscope args` on a terminal of rows x columns. script(1) starts the
// command through $SHELL -c; the shell is fixed and replaces itself with the
// command, since a shell that stays as its parent (dash does) is in the same
// foreground group and dies of the SIGINT the command handles. Libraries
// preloaded into this host (the sanitizer runs) go to the command only:
// script(1) itself crashes under some of them.
// Returns { child, output(): text so far, closed: Promise of { code, output } }.
function inTerminal(args, { env, rows = 24, columns = 80 }) {
  const preload = process.env.LD_PRELOAD ? ['env', `LD_PRELOAD=${process.env.LD_PRELOAD}`] : [];
  const command = `stty rows ${rows} cols ${columns}; exec ` +
    [...preload, process.execPath, ...hostArgs, cliScript, ...args].map(quote).join(' ');
  const scriptEnv = { ...env, SHELL: '/bin/sh', TERM: env.TERM || 'xterm' };
  delete scriptEnv.LD_PRELOAD;
  const child = spawn('script', ['-qec', command, '/dev/null'], { env: scriptEnv, stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  const closed = new Promise((resolve) => child.on('close', (code) => resolve({ code, output })));
  return { child, output: () => output, closed };
}

// The frames a watch drew: the text between each cursor-home and clear-rest.
function framesOf(output) {
  return output.split('\x1b[H').slice(1).map((frame) => frame.split('\x1b[J')[0]);
}

module.exports = { inTerminal, framesOf, noTerminal };
