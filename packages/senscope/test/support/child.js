'use strict';
// Runs a test case in a child process. The library binding is process-wide,
// so every case gets a fresh process whose current directory holds the
// stand-in variant it asks for (or no library at all).
//
//   const value = await inChild(async ({ senscope, stub }) => { ... return x; },
//                               { variant: 'full', env, execArgv, args });
//
// The function's source is run in the child; it cannot close over variables
// of the test file, so anything it needs goes in `args` (structured-cloned, so
// NaN, -0 and byte arrays arrive intact). Whatever it returns
// (JSON-serialisable) comes back; an exception in it fails the case.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const v8 = require('v8');
const { variantDir } = require('./paths');

const RESULT_MARK = '\n@@child-result@@';

function childScript(fn, args) {
  return `'use strict';
const context = require(${JSON.stringify(path.join(__dirname, 'child_context.js'))}).create();
const args = require('v8').deserialize(Buffer.from(${JSON.stringify(v8.serialize(args).toString('base64'))}, 'base64'));
Promise.resolve()
  .then(() => (${fn.toString()})(context, args))
  .then((value) => {
    process.stdout.write(${JSON.stringify(RESULT_MARK)} + JSON.stringify(value === undefined ? null : value) + '\\n');
  }, (error) => {
    console.error(error && error.stack ? error.stack : error);
    process.exit(1);
  });
`;
}

function inChild(fn, { variant = 'full', env = {}, execArgv = [], args = null, timeout = 120000 } = {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-case-'));
  const script = path.join(scratch, 'case.js');
  fs.writeFileSync(script, childScript(fn, args));
  const cwd = variant === 'none' ? scratch : variantDir(variant);

  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [...execArgv, script], {
      cwd,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      fs.rmSync(scratch, { recursive: true, force: true });
      const at = stdout.lastIndexOf(RESULT_MARK);
      if (code !== 0 || at < 0) {
        reject(new Error(`child case failed (exit ${code}${signal ? `, signal ${signal}` : ''})\n` +
          `--- stdout\n${stdout}\n--- stderr\n${stderr}`));
        return;
      }
      resolve(JSON.parse(stdout.slice(at + RESULT_MARK.length)));
    });
  });
}

module.exports = { inChild };
