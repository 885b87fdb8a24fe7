'use strict';
// A library file under another name, on Windows. Windows cannot delete a DLL
// that a process has loaded, and the addon never unloads its library; so the
// command runs in a child process against the staged copy, and this process
// removes the copy's scratch folder once the child has ended, however it
// ended. A Ctrl-C reaches both: the child handles it as usual, and this
// process waits for it.
const { spawn } = require('child_process');
const path = require('path');

const cliScript = path.join(__dirname, '..', 'bin', 'senscope.js');
// Tells the child which file the user named, for its messages.
const STAGED_FROM = 'SENSCOPE_LIBRARY_STAGED_FROM';

function argumentsOf(options, folder) {
  const args = [options.command];
  if (options.json) args.push('--json');
  for (const device of options.devices || []) args.push('--device', device);
  if (options.command !== 'details') args.push('--interval', String(options.interval));
  if (options.count) args.push('--count', String(options.count));
  return [...args, '--library', folder];
}

// Runs the command against the staged folder and answers its exit code.
async function runStaged(options, location, { out, err, environment }) {
  const ignore = () => {};
  process.on('SIGINT', ignore);
  try {
    const child = spawn(process.execPath, [...process.execArgv, cliScript, ...argumentsOf(options, location.folder)], {
      env: { ...environment, [STAGED_FROM]: location.file },
      stdio: ['inherit', out === process.stdout ? 'inherit' : 'pipe', err === process.stderr ? 'inherit' : 'pipe'],
      windowsHide: true,
    });
    if (child.stdout) child.stdout.on('data', (chunk) => out.write(chunk));
    if (child.stderr) child.stderr.on('data', (chunk) => err.write(chunk));
    const [code, signal, error] = await new Promise((resolve) => {
      child.on('error', (failure) => resolve([null, null, failure]));
      child.on('close', (...end) => resolve(end));
    });
    if (error) {
      err.write(`senscope: cannot start ${process.execPath} for ${location.file} (${error.code || error.message})\n`);
      return 1;
    }
    if (code !== null) return code;
    return signal === 'SIGINT' ? 130 : 1;
  } finally {
    process.removeListener('SIGINT', ignore);
    location.release();
  }
}

// The file a staged child should name: the user's, not the copy.
function shownFile(location, environment) {
  return environment[STAGED_FROM] || location.file;
}

module.exports = { runStaged, shownFile };
