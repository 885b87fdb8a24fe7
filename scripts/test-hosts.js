#!/usr/bin/env node
// Runs a smoke test of both addons in Bun and Deno, the other Node-API hosts
// the packages are meant for, against the Linux build. Both come from the
// npm registry (@oven/bun-linux-x64, deno) into .cache/hosts.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const prefix = path.join(root, '.cache', 'hosts');
const modules = path.join(prefix, 'node_modules');
const hosts = [
  { name: 'Bun', bin: path.join(modules, '@oven', 'bun-linux-x64', 'bin', 'bun'), args: [] },
  {
    name: 'Deno',
    bin: path.join(modules, '@deno', 'linux-x64-glibc', 'deno'),
    args: ['run', '--allow-read', '--allow-env', '--allow-ffi'],
    env: { DENO_DIR: path.join(os.tmpdir(), 'senscope-deno-dir'), NO_COLOR: '1' },
  },
];

if (hosts.some((host) => !fs.existsSync(host.bin))) {
  execFileSync('npm', ['install', '--prefix', prefix, '--no-audit', '--no-fund', '--no-save',
    '@oven/bun-linux-x64@1', 'deno@2'], { stdio: 'inherit' });
}

const standIn = path.join(root, 'packages', 'senscope', 'build', 'linux-x64', 'monitors', 'scripted', 'full');
let failed = false;
for (const host of hosts) {
  const version = execFileSync(host.bin, ['--version'], { encoding: 'utf8' }).split('\n')[0];
  const { status } = spawnSync(host.bin, [...host.args, path.join(__dirname, 'hosts', 'smoke.cjs')], {
    cwd: standIn,
    stdio: 'inherit',
    env: { ...process.env, ...host.env },
    timeout: 60000,
  });
  console.log(`${status === 0 ? 'ok  ' : 'FAIL'}  ${host.name} (${version})`);
  failed ||= status !== 0;
}
process.exit(failed ? 1 : 0);
