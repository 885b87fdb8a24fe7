// Preloaded (NODE_OPTIONS=--require) into a Node that runs under qemu-user on
// a machine without binfmt_misc: a child started with process.execPath, an
// arm64 binary the kernel cannot run here, is started as
// `$SENSCOPE_QEMU process.execPath args...` instead, as binfmt_misc would.
// LD_LIBRARY_PATH and NODE_OPTIONS pass to the child with the environment,
// so its own children go the same way. Other programs start as they are.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');

const qemu = process.env.SENSCOPE_QEMU;

function isThisNode(file) {
  if (typeof file !== 'string') return false;
  if (file === process.execPath) return true;
  try {
    return fs.realpathSync(file) === fs.realpathSync(process.execPath);
  } catch {
    return false;
  }
}

if (qemu && process.arch === 'arm64') {
  // spawn, execFile, exec and fork all end here, with options.file the
  // program and options.args its whole argv (argv[0] first).
  const spawn = childProcess.ChildProcess.prototype.spawn;
  childProcess.ChildProcess.prototype.spawn = function spawnThroughQemu(options) {
    if (options && isThisNode(options.file)) {
      options = { ...options, file: qemu, args: [qemu, options.file, ...options.args.slice(1)] };
    }
    return spawn.call(this, options);
  };
  // The synchronous ones call the internal spawn directly: wrapped by name.
  for (const name of ['spawnSync', 'execFileSync']) {
    const original = childProcess[name];
    childProcess[name] = function syncThroughQemu(file, args, options) {
      if (!isThisNode(file)) return original.apply(this, arguments);
      if (!Array.isArray(args)) return original.call(this, qemu, [file], args);
      return original.call(this, qemu, [file, ...args], options);
    };
  }
  // ES modules that import these by name see the wrapped ones too.
  require('module').syncBuiltinESMExports();
}
