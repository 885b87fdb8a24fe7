'use strict';
// Debian tools that some serve tests drive (promtool and the Prometheus
// server from `prometheus`, headless Chromium from `chromium`). A missing one
// is installed with apt-get where the tests run as root (as in CI); elsewhere
// the test is skipped, naming the package to install.
const { spawnSync } = require('child_process');
const fs = require('fs');

const installed = new Map();

function isRoot() {
  return typeof process.getuid === 'function' && process.getuid() === 0;
}

function install(pkg) {
  // Other test processes may install at the same moment: wait for the lock.
  const apt = (args) => spawnSync('apt-get', ['-o', 'DPkg::Lock::Timeout=900', ...args], {
    stdio: ['ignore', 'ignore', 'pipe'], encoding: 'utf8',
    env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
  });
  const args = ['install', '-y', '--no-install-recommends', pkg];
  if (apt(args).status === 0) return;
  apt(['update']);
  const retry = apt(args);
  if (retry.status !== 0) throw new Error(`apt-get install ${pkg} failed: ${retry.stderr}`);
}

// { file } of the tool, installing its package if needed, or { skip: reason }.
function debianTool(file, pkg) {
  if (process.platform !== 'linux') return { skip: `${file} (Debian ${pkg}) runs on Linux only` };
  if (installed.has(file)) return installed.get(file);
  let result = { file };
  if (!fs.existsSync(file)) {
    if (!isRoot()) {
      result = { skip: `${file} is missing: install the Debian package ${pkg}` };
    } else {
      install(pkg);
      if (!fs.existsSync(file)) throw new Error(`the Debian package ${pkg} did not install ${file}`);
    }
  }
  installed.set(file, result);
  return result;
}

// The environment for these tools: without the sanitizer runtimes that the
// sanitizer runs preload into node and its children, which are for our code
// and would be loaded into Chromium and Prometheus too.
function toolEnv() {
  const env = { ...process.env };
  delete env.LD_PRELOAD;
  return env;
}

module.exports = { debianTool, toolEnv };
