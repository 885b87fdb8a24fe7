// Checks, before CMake runs, that the tools and libraries a native build
// needs are there, and names the missing ones with the Debian packages that
// provide them (CMake's own messages for these are hard to act on).
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');

function onPath(program) {
  const r = spawnSync(program, ['--version'], { stdio: 'ignore' });
  return !r.error;
}

// The compiler of each target cross-built from Linux, and its Debian package.
const crossCompilers = {
  'win32-x64': ['x86_64-w64-mingw32-g++-posix', 'g++-mingw-w64-x86-64-posix'],
  'linux-arm64': ['aarch64-linux-gnu-g++', 'g++-aarch64-linux-gnu'],
};

// What each target needs: [what, found?, Debian package].
function requirements(target, host) {
  const cross = target !== host ? crossCompilers[target] : null;
  const [compiler, compilerPackage] = cross || [process.env.CXX || 'c++', 'g++'];
  const list = [
    ['cmake', onPath('cmake'), 'cmake'],
    [`a C++ compiler (${compiler})`, onPath(compiler), compilerPackage],
    ['make', onPath('make'), 'make'],
    ['nlohmann-json (nlohmann/json.hpp)',
      fs.existsSync('/usr/include/nlohmann/json.hpp') || fs.existsSync('/usr/local/include/nlohmann/json.hpp'),
      'nlohmann-json3-dev'],
  ];
  if (target === 'win32-x64' && cross) list.push(['x86_64-w64-mingw32-dlltool', onPath('x86_64-w64-mingw32-dlltool'), 'binutils-mingw-w64-x86-64']);
  return list;
}

// The message for what is missing, or null when everything is there. Only
// meaningful on Linux; elsewhere CMake reports for itself.
function missingTools(target, host) {
  if (process.platform !== 'linux') return null;
  const missing = requirements(target, host).filter(([, found]) => !found);
  if (missing.length === 0) return null;
  const lines = missing.map(([what, , pkg]) => `  - ${what}: Debian package ${pkg}`);
  const packages = [...new Set(missing.map(([, , pkg]) => pkg))].join(' ');
  return [
    `Cannot build the native addons for ${target}; missing:`,
    ...lines,
    `Install them with: sudo apt-get install ${packages}`,
    '(GoogleTest, libgtest-dev, is needed only for the C++ unit tests.)',
  ].join('\n');
}

module.exports = { missingTools };
