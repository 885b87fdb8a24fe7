'use strict';
// Fake sysfs GPUs laid out as the kernel does: the PCI device under
// sys/devices, its DRM card and hwmon chip inside it, and the class entries
// (sys/class/drm/cardN, sys/class/hwmon/hwmonN) as links to them.
const fs = require('fs');
const path = require('path');

function writeFiles(folder, files) {
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), String(text));
  }
}

function link(target, entry) {
  fs.mkdirSync(path.dirname(entry), { recursive: true });
  fs.symlinkSync(target, entry);
}

// card: { slot, vendor, device, subsystem: [vendor, device], driver, card (N),
//         files: { name: text } of the PCI device, cardFiles of the DRM card,
//         hwmon: { number, files } }
function addPciGpu(root, { slot, vendor, device, subsystem = ['0000', '0000'], driver, card, files = {}, cardFiles = {}, hwmon }) {
  const pci = path.join(root, 'sys', 'devices', 'pci0000:00', slot);
  writeFiles(pci, {
    vendor: `0x${vendor}\n`, device: `0x${device}\n`,
    subsystem_vendor: `0x${subsystem[0]}\n`, subsystem_device: `0x${subsystem[1]}\n`,
    uevent: `DRIVER=${driver}\nPCI_ID=${vendor.toUpperCase()}:${device.toUpperCase()}\nPCI_SLOT_NAME=${slot}\n`,
    ...files,
  });
  writeFiles(path.join(pci, 'drm', `card${card}`), cardFiles);
  link('../..', path.join(pci, 'drm', `card${card}`, 'device'));
  link(`../../devices/pci0000:00/${slot}/drm/card${card}`, path.join(root, 'sys', 'class', 'drm', `card${card}`));
  // Connectors and render nodes sit beside the cards in the class folder.
  fs.mkdirSync(path.join(root, 'sys', 'class', 'drm', `card${card}-DP-1`), { recursive: true });
  if (hwmon) {
    const chip = path.join(pci, 'hwmon', `hwmon${hwmon.number}`);
    writeFiles(chip, hwmon.files);
    link('../..', path.join(chip, 'device'));
    link(`../../devices/pci0000:00/${slot}/hwmon/hwmon${hwmon.number}`, path.join(root, 'sys', 'class', 'hwmon', `hwmon${hwmon.number}`));
  }
  return pci;
}

const PCI_IDS = `# a few entries of the PCI id database
1002  Advanced Micro Devices, Inc. [AMD/ATI]
\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]
\t\t1002 0e3a  Radeon RX 6900 XT
\t744c  Navi 31 [Radeon RX 7900 XT/7900 XTX]
8086  Intel Corporation
\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]
\t56a0  DG2 [Arc A770]
C 03  Display controller
\t00  VGA compatible controller
`;

const AMD_HWMON = {
  name: 'amdgpu\n', temp1_input: '45000\n', temp1_label: 'edge\n', temp2_input: '52000\n', temp2_label: 'junction\n',
  temp3_input: '60000\n', temp3_label: 'mem\n', fan1_input: '1200\n', pwm1: '102\n', pwm1_max: '255\n',
  in0_input: '850\n', in0_label: 'vddgfx\n', freq1_input: '2100000000\n', freq2_input: '1000000000\n',
  power1_input: '150000000\n',
};

const AMD_FILES = {
  gpu_busy_percent: '37\n', mem_busy_percent: '12\n',
  mem_info_vram_used: `${2 * 1024 ** 3}\n`, mem_info_vram_total: `${16 * 1024 ** 3}\n`,
  mem_info_gtt_used: `${1024 ** 3 / 2}\n`, mem_info_gtt_total: `${8 * 1024 ** 3}\n`,
  pp_dpm_sclk: '0: 500Mhz\n1: 2100Mhz *\n', pp_dpm_mclk: '0: 96Mhz\n1: 1000Mhz *\n',
};

// The five machines: an AMD card (and its chip), an Intel iGPU (i915), an
// Intel discrete card (xe, with an energy counter), two AMD cards of one
// model, and a QEMU standard VGA adapter that is no GPU.
function amdCard(root, { slot = '0000:03:00.0', card = 0, hwmonNumber = 1, device = '73bf', subsystem = ['1002', '0e3a'],
  files = {}, hwmonFiles = {} } = {}) {
  return addPciGpu(root, { slot, vendor: '1002', device, subsystem, driver: 'amdgpu', card,
    files: { ...AMD_FILES, ...files }, hwmon: { number: hwmonNumber, files: { ...AMD_HWMON, ...hwmonFiles } } });
}

function intelIgpu(root) {
  return addPciGpu(root, { slot: '0000:00:02.0', vendor: '8086', device: '46a6', driver: 'i915', card: 1,
    cardFiles: { gt_act_freq_mhz: '1300\n', gt_cur_freq_mhz: '1400\n' } });
}

function intelDiscrete(root) {
  const pci = addPciGpu(root, { slot: '0000:04:00.0', vendor: '8086', device: '56a0', driver: 'xe', card: 2,
    hwmon: { number: 5, files: { name: 'xe\n', energy1_input: '1000000\n', power1_max: '190000000\n' } } });
  writeFiles(path.join(pci, 'tile0', 'gt0', 'freq0'), { act_freq: '2400\n', cur_freq: '2450\n' });
  return pci;
}

function standardVga(root) {
  return addPciGpu(root, { slot: '0000:00:01.0', vendor: '1234', device: '1111', driver: 'bochs-drm', card: 3,
    files: { gpu_busy_percent: '5\n' } });
}

module.exports = { addPciGpu, amdCard, intelIgpu, intelDiscrete, standardVga, PCI_IDS, AMD_HWMON, AMD_FILES };
