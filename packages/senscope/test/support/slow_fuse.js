'use strict';
// A folder served by FUSE whose files answer reads only after a delay of
// their own, as slow sensor drivers do: for the Linux library's tests of
// slow files. Needs /dev/fuse, fuse3 and python3-fusepy (Debian); installs
// the two packages when they are missing.
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const PACKAGES = ['fuse3', 'python3-fusepy'];

// Why slow-file tests cannot run here, or null when they can (after
// installing what is missing).
function fuseUnavailable() {
  if (process.platform !== 'linux') return 'FUSE folders are made on Linux only';
  // Asked of a child: Deno lets a test touch /dev only with every permission.
  if (spawnSync('test', ['-c', '/dev/fuse']).status !== 0) return 'this machine has no /dev/fuse';
  const installed = (pkg) => {
    const r = spawnSync('dpkg-query', ['-W', '-f=${Status}', pkg], { encoding: 'utf8' });
    return r.status === 0 && r.stdout.includes('install ok installed');
  };
  const asRoot = process.getuid && process.getuid() === 0;
  // Other test files may be installing at the same moment: wait for the lock.
  const apt = (args) => spawnSync(asRoot ? 'apt-get' : 'sudo',
    [...(asRoot ? [] : ['-n', 'apt-get']), '-o', 'DPkg::Lock::Timeout=900', ...args],
    { stdio: 'ignore', env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } }).status === 0;
  const missing = PACKAGES.filter((pkg) => !installed(pkg));
  if (missing.length) {
    if (!apt(['install', '-y', ...missing]) && !(apt(['update']) && apt(['install', '-y', ...missing]))) {
      return `could not install ${missing.join(' ')} (needs root or sudo, and the Debian registry)`;
    }
  }
  // A package is marked installed before the install that brought it has
  // run its triggers: until the loader's cache is remade, the Python module
  // finds no libfuse. An install under way ends (triggers and all) before
  // apt-get takes the lock, so one more install, then a new look, settles it.
  if (!fuseModuleLoads()) {
    apt(['install', '-y', ...PACKAGES]);
    if (!fuseModuleLoads()) return 'the Python FUSE module does not load here (libfuse missing?)';
  }
  return null;
}

// Debian's interpreter, which sees the Debian package (a python3 earlier
// on the PATH may not).
function debianPython() {
  return fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
}

function fuseModuleLoads() {
  const probe = 'try:\n    import fusepy\nexcept ImportError:\n    import fuse\n';
  return spawnSync(debianPython(), ['-c', probe], { stdio: 'ignore' }).status === 0;
}

// The file system: every file of `files` ({ name: { text, delaySeconds } })
// read-only under the mount, a name with '/' in a folder of its own ('net/dev');
// a read sleeps its file's delay first. A file with `error` ('EACCES') refuses
// to open with that error; statfs of the mount sleeps `statfsDelaySeconds`
// (an option) first.
const SERVER = `
import errno, json, stat, sys, time
try:
    from fusepy import FUSE, FuseOSError, Operations  # Debian's name for it
except ImportError:
    from fuse import FUSE, FuseOSError, Operations
files = json.loads(sys.argv[2])
options = json.loads(sys.argv[3]) if len(sys.argv) > 3 else {}
def inside(path):
    prefix = '' if path == '/' else path[1:] + '/'
    return {name[len(prefix):].split('/')[0] for name in files if name.startswith(prefix)}
class Slow(Operations):
    def getattr(self, path, fh=None):
        f = files.get(path[1:])
        if f is not None:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(f['text']))
        if path == '/' or inside(path):
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        raise FuseOSError(errno.ENOENT)
    def readdir(self, path, fh):
        return ['.', '..'] + sorted(inside(path))
    def open(self, path, flags):
        f = files.get(path[1:])
        if f is not None and f.get('error'):
            raise FuseOSError(getattr(errno, f['error']))
        return 0
    def statfs(self, path):
        time.sleep(options.get('statfsDelaySeconds', 0))
        return dict(f_bsize=4096, f_frsize=4096, f_blocks=1000, f_bfree=500, f_bavail=400, f_namemax=255)
    def read(self, path, size, offset, fh):
        f = files[path[1:]]
        time.sleep(f.get('delaySeconds', 0))
        return f['text'].encode()[offset:offset + size]
FUSE(Slow(), sys.argv[1], foreground=True, nothreads=False, direct_io=True)
`;

// Mounts the files at `folder` (made if missing); resolves to the server's
// pid and a function that unmounts the files and ends the server. A process
// with a thread inside a read that the server has taken cannot exit until
// that read ends (the kernel waits it out): ending the server ends it.
async function mountSlowFiles(folder, files, options = {}) {
  fs.mkdirSync(folder, { recursive: true });
  const server = spawn(debianPython(), ['-c', SERVER, folder, JSON.stringify(files), JSON.stringify(options)], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  server.stderr.on('data', (chunk) => { errors += chunk; });
  const first = path.join(folder, Object.keys(files)[0]);
  for (let tries = 0; !fs.existsSync(first); tries++) {
    if (tries > 100 || server.exitCode !== null) {
      server.kill('SIGKILL');
      throw new Error(`the FUSE server did not mount ${folder}: ${errors}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const unmount = () => {
    server.kill('SIGKILL');
    // Lazily: a read may still be inside the mount.
    if (spawnSync('fusermount3', ['-u', '-z', folder], { stdio: 'ignore' }).status !== 0) {
      spawnSync('umount', ['-l', folder], { stdio: 'ignore' });
    }
  };
  return { pid: server.pid, unmount };
}

module.exports = { fuseUnavailable, mountSlowFiles };
