'use strict';
// Where the benchmark finds the packages and the native parts of the build.
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const build = path.join(root, 'build', `${process.platform}-${process.arch}`, 'bench');
const senscopeBuild = path.join(root, 'packages', 'senscope', 'build', `${process.platform}-${process.arch}`);
const memlensBuild = path.join(root, 'packages', 'memlens', 'build', `${process.platform}-${process.arch}`);

module.exports = {
  root,
  senscope: path.join(root, 'packages', 'senscope'),
  memlens: path.join(root, 'packages', 'memlens'),
  // memlens built so that every external buffer is refused: its copy path.
  memlensCopyOnly: path.join(memlensBuild, 'test', 'memlens_no_external.node'),
  // A process whose current directory is one of these folders opens the
  // library under it as lib/Telvano64.so.
  instantFolder: path.join(build, 'instant'),
  linuxFolder: path.join(senscopeBuild, 'monitors', 'linux'),
  nativeLoop: path.join(build, 'libbench_native_loop.so'),
  linuxPass: path.join(build, 'libbench_linux_pass.so'),
  nvmlLoop: path.join(build, 'libbench_nvml_loop.so'),
  nvmlStandin: path.join(senscopeBuild, 'monitors', 'nvml-standin', 'nvml-standin.so'),
  libraryIn: (folder) => path.join(folder, 'lib', 'Telvano64.so'),
};
