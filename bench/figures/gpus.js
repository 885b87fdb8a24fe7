'use strict';
// Figure 12: the GPUs' share of a Linux library pass. A fake tree with two
// AMD cards (and their hwmon chips) and the management library's stand-in
// with two NVIDIA GPUs: the library's pass (GetDeviceCount, then
// RefreshDevice and GetDeviceName of every device) against a plain native
// loop that reads the same files once each and makes the same management
// library calls.
const fs = require('fs');
const os = require('os');
const path = require('path');
const koffi = require('koffi');
const paths = require('../lib/paths');
const { measured, note, unavailable, runFigure } = require('../lib/figure');
const { interleaved, ratios } = require('../lib/stats');
const { FakeTree } = require('../../packages/senscope/test/support/fake_tree');
const gpus = require('../../packages/senscope/test/support/gpu_trees');

const LABEL = 'GPU pass';
const BATCH_NS = 20e6;

const NVIDIA = (n) => ({
  name: `NVIDIA Stand-in ${n}`, uuid: `GPU-bench-${n}`, temperature: 60 + n, power: 150000,
  clocks: { graphics: 2500, memory: 10501 }, utilization: { gpu: 40, memory: 10 },
  memory: { total: 24 * 2 ** 30, used: 2 ** 30 }, fans: [40, 41],
});

// The files a pass reads: the processor's and memory's sources (the clocks
// from cpufreq), and each
// AMD card's files and its chip's.
function passFiles(root, cards) {
  const files = ['proc/stat', 'proc/meminfo', ...[0, 1].map((n) => `sys/devices/system/cpu/cpu${n}/cpufreq/scaling_cur_freq`)]
    .map((file) => path.join(root, file));
  for (const card of cards) {
    const hwmon = fs.readdirSync(path.join(card, 'hwmon')).map((chip) => path.join(card, 'hwmon', chip))[0];
    files.push(path.join(card, 'power', 'runtime_status'));
    for (const name of ['gpu_busy_percent', 'mem_busy_percent', 'mem_info_vram_used', 'mem_info_vram_total',
      'mem_info_gtt_used', 'mem_info_gtt_total']) files.push(path.join(card, name));
    for (const name of ['temp1_input', 'temp2_input', 'temp3_input', 'fan1_input', 'pwm1', 'pwm1_max', 'in0_input',
      'power1_input', 'freq1_input', 'freq2_input']) files.push(path.join(hwmon, name));
  }
  return files;
}

runFigure(async ({ quick }) => {
  const libraryPath = paths.libraryIn(paths.linuxFolder);
  for (const file of [libraryPath, paths.linuxPass, paths.nvmlLoop, paths.nvmlStandin]) {
    if (process.platform !== 'linux' || !fs.existsSync(file)) return [unavailable(12, LABEL, `not built: ${file}`)];
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'senscope-bench-gpus-'));
  try {
    new FakeTree(scratch, { cpus: 2, cpufreq: true });
    const awake = { 'power/runtime_status': 'active\n' };
    const cards = [gpus.amdCard(scratch, { files: awake }),
      gpus.amdCard(scratch, { slot: '0000:05:00.0', card: 1, hwmonNumber: 2, files: awake })];
    const script = path.join(scratch, 'nvml.json');
    fs.writeFileSync(script, JSON.stringify({ gpus: [NVIDIA(1), NVIDIA(2)] }));
    // Read by the library's management-library session and the stand-in,
    // in this process, at their first use.
    Object.assign(process.env, { SENSCOPE_ROOT: scratch, SENSCOPE_NVML_LIBRARY: paths.nvmlStandin,
      SENSCOPE_NVML_SCRIPT: script });

    const pass = koffi.load(paths.linuxPass);
    const native = {
      open: pass.func('int32_t bench_linux_open(const char* library)'),
      pass: pass.func('double bench_linux_pass(int32_t passes)'),
      close: pass.func('void bench_linux_close()'),
      readFiles: pass.func('double bench_read_files(const char* files, int32_t passes)'),
    };
    const loop = koffi.load(paths.nvmlLoop);
    const nvml = {
      open: loop.func('int32_t bench_nvml_open(const char* library)'),
      reads: loop.func('double bench_nvml_reads(int32_t passes)'),
    };
    if (native.open(libraryPath) !== 0) throw new Error('OpenMonitor failed');
    // The NVIDIA GPUs come with the rescan after the session's start.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const count = nvml.open(paths.nvmlStandin);
    if (count !== 2) throw new Error(`the stand-in gave ${count} GPUs`);
    const files = passFiles(scratch, cards).join('\n');
    const once = Math.max(native.pass(3) / 3, 1);
    const batch = Math.max(1, Math.round(BATCH_NS / once));
    const samples = await interleaved(quick ? 5 : 15, {
      library: async () => native.pass(batch) / batch / 1e3,
      limit: async () => (native.readFiles(files, batch) + nvml.reads(batch)) / batch / 1e3,
    });
    native.close();
    return [
      note(12, 'devices', '2 NVIDIA GPUs (stand-in), 2 AMD cards, a CPU and memory'),
      measured(12, 'library pass', samples.library, 'µs'),
      measured(12, 'the same files read once and the same management-library calls', samples.limit, 'µs'),
      measured(12, '  pass / limit', ratios(samples.library, samples.limit), '×', { atMost: 1.3 }),
    ];
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
