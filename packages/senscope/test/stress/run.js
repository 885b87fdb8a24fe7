#!/usr/bin/env node
// The stress run of the senscope addon, against the scripted stand-in and the
// misbehaving one, each in processes of its own:
//   - churn: many instances on the main thread and in Workers, concurrent
//     status, details, init and deInit, instances dropped with requests in
//     flight, forced collections, Workers terminated while requests run and
//     wait (churn_child.js);
//   - exits: processes that exit with requests pending (exit_child.js).
// The stand-ins: the scripted library, the misbehaving one and, on Linux, the
// Linux library over the tests' fake tree and over this machine.
// It fails when a process crashes, hangs past its bound or exits unclean,
// when a promise that should settle does not within its bound, or when the
// library saw a close or open meet another call.
//
//   node packages/senscope/test/stress/run.js [--profile ci|long|sanitize-asan|sanitize-tsan]
//        [--seconds N] [--workers N] [--main-instances N] [--worker-instances N]
//        [--in-flight N] [--exit-rounds N] [--bound-ms N] [--seed N]
//        [--standins scripted,misbehaving,linux-tree,linux-machine]
//
// STRESS_SEED fixes the seed when --seed is not given; every run prints it.
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const { parse } = require('./settings');
const { standins } = require('./standins');

const settings = parse(process.argv.slice(2));

// Runs a node child in `cwd`; resolves {code, signal, stdout, stderr, hung}.
function runChild(args, cwd, timeoutMs, env = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', ...args], {
      cwd,
      env: { ...process.env, MISBEHAVING_SEED: String(settings.seed), MISBEHAVING_SLOW_MICROS: '3000', ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    let hung = false;
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => { hung = true; child.kill('SIGKILL'); }, timeoutMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr, hung });
    });
  });
}

function describe(what, run) {
  if (run.hung) return `${what}: still running after its bound, killed`;
  if (run.signal) return `${what}: ended by ${run.signal}\n${run.stderr}`;
  if (run.code !== 0) return `${what}: exit code ${run.code}\n${run.stdout}${run.stderr}`;
  return null;
}

async function stressStandin(name) {
  const standin = standins[name];
  const cwd = standin.dir();
  const env = standin.env ? standin.env() : {};
  const seconds = Math.max(1, Math.round(settings.seconds * (standin.share || 1)));
  const failures = [];
  const started = Date.now();
  const churn = await runChild([path.join(__dirname, 'churn_child.js'), JSON.stringify({ ...settings, seconds }), name],
    cwd, seconds * 1000 + settings.boundMs * 3, env);
  const lastLine = churn.stdout.trim().split('\n').pop() || '';
  let report = null;
  try { report = JSON.parse(lastLine); } catch { /* described below */ }
  if (report) failures.push(...report.failures);
  const problem = describe(`${name} churn`, churn);
  if (problem && !(report && report.failures.length)) failures.push(problem);

  // A few exits at a time.
  let exits = 0;
  const lanes = Array.from({ length: Math.min(3, settings.exitRounds) }, async () => {
    while (exits < settings.exitRounds) {
      const round = exits;
      exits += 1;
      const run = await runChild([path.join(__dirname, 'exit_child.js'), String(settings.seed + round), name],
        cwd, settings.boundMs, env);
      const exitProblem = describe(`${name} exit round ${round} (seed ${settings.seed + round})`, run);
      if (exitProblem) failures.push(exitProblem);
    }
  });
  await Promise.all(lanes);
  const took = Math.round((Date.now() - started) / 1000);
  console.log(`${failures.length ? 'FAIL' : 'ok  '}  ${name}: ${took} s, ` +
    `${report ? JSON.stringify(report.stats) : 'no report'}, ${settings.exitRounds} exits with requests pending`);
  return failures;
}

async function main() {
  console.log(`stress: ${JSON.stringify(settings)}`);
  const failures = [];
  for (const name of settings.standins.split(',')) {
    if (!standins[name]) throw new Error(`unknown stand-in ${name}`);
    failures.push(...await stressStandin(name));
  }
  if (failures.length) {
    console.error(`\n${failures.length} failure(s) (seed ${settings.seed}):\n${failures.slice(0, 40).join('\n')}`);
    process.exit(1);
  }
  console.log('stress: no crash, no hang, every promise settled within its bound, no overlap');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
