'use strict';
// Fake sysfs/procfs trees of machines this one is not, written from what
// real ones show: a laptop, a two-socket server, a Raspberry Pi and a
// container. Each writer takes a root folder and fills it; the tests know
// every value they hold.
const fs = require('fs');
const path = require('path');

function writer(root) {
  const write = (relative, text) => {
    const file = path.join(root, relative);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  };
  const files = (folder, entries) => {
    for (const [name, value] of Object.entries(entries)) write(`${folder}/${name}`, `${value}\n`);
  };
  const link = (relative, target) => {
    const file = path.join(root, relative);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.symlinkSync(target, file);
  };
  return { write, files, link };
}

// What every machine has: a kernel, two processors, memory, one disk.
function base(root, { model = 'model name\t: Fake CPU', disks = { sda: 1000 } } = {}) {
  const { write, files } = writer(root);
  write('proc/sys/kernel/ostype', 'Linux\n');
  write('proc/sys/kernel/osrelease', '6.1.0-field\n');
  write('proc/stat', 'cpu  10 0 0 90 0 0 0 0 0 0\ncpu0 5 0 0 45 0 0 0 0 0 0\ncpu1 5 0 0 45 0 0 0 0 0 0\n');
  write('proc/cpuinfo', [0, 1].map((n) => `processor\t: ${n}\n${model}\n`).join('\n'));
  write('proc/meminfo', 'MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\nSwapTotal: 0 kB\n');
  write('proc/diskstats', Object.keys(disks).map((disk, i) => `8 ${i} ${disk} 1 0 8 0 1 0 8 0 0 1 0 0 0 0 0 0 0\n`).join(''));
  for (const [disk, size] of Object.entries(disks)) files(`sys/block/${disk}`, { size });
  write('proc/loadavg', '0.52 0.58 1.25 1/123 4567\n');
  write('proc/uptime', '7200.00 14000.00\n');
}

// A RAPL zone: its name, counter and wrap.
function raplZone(root, zone, name, energy, range = 262143328850) {
  writer(root).files(`sys/class/powercap/${zone}`, { name, energy_uj: energy, max_energy_range_uj: range });
}

function laptop(root) {
  base(root, { model: 'model name\t: Intel(R) Core(TM) i7-1165G7 @ 2.80GHz', disks: { nvme0n1: 2000409264 } });
  const { write, files, link } = writer(root);
  files('sys/class/hwmon/hwmon0', {
    name: 'coretemp', temp1_label: 'Package id 0', temp1_input: 52000, temp1_max: 100000, temp1_crit: 100000,
    temp1_crit_alarm: 0, temp2_label: 'Core 0', temp2_input: 50000, temp2_max: 100000, temp2_crit: 100000,
    temp2_crit_alarm: 0,
  });
  files('sys/class/hwmon/hwmon1', {
    name: 'nvme', temp1_label: 'Composite', temp1_input: 35850, temp1_max: 84850, temp1_min: -273150,
    temp1_crit: 84850, temp1_alarm: 0,
  });
  files('sys/class/hwmon/hwmon1/device', { model: 'Example SSD 1TB' });
  // amdgpu's chip lives under the card's PCI device.
  files('sys/devices/pci0000:00/0000:03:00.0/hwmon/hwmon2', {
    name: 'amdgpu', in0_label: 'vddgfx', in0_input: 731, temp1_label: 'edge', temp1_input: 41000,
    temp1_crit: 100000, temp1_crit_hyst: -273150, power1_average: 15000000, power1_cap: 25000000,
  });
  link('sys/class/hwmon/hwmon2', '../../devices/pci0000:00/0000:03:00.0/hwmon/hwmon2');
  link('sys/class/drm/card0/device', '../../../devices/pci0000:00/0000:03:00.0');
  files('sys/class/thermal/thermal_zone0', { type: 'acpitz', temp: 47000 });
  files('sys/class/power_supply/AC', { type: 'Mains', online: 1 });
  // A battery that counts energy, one that counts charge, and a mouse's.
  files('sys/class/power_supply/BAT0', {
    type: 'Battery', status: 'Discharging', capacity: 67, voltage_now: 11800000, power_now: 10000000,
    energy_now: 30000000, energy_full: 45000000, energy_full_design: 50000000, cycle_count: 123,
  });
  files('sys/class/power_supply/BAT1', {
    type: 'Battery', status: 'Charging', capacity: 50, voltage_now: 12000000, voltage_min_design: 11100000,
    current_now: 1000000, charge_now: 2000000, charge_full: 4000000, charge_full_design: 5000000,
  });
  files('sys/class/power_supply/hidpp_battery_0', {
    type: 'Battery', scope: 'Device', model_name: 'MX Master 3', status: 'Discharging', capacity_level: 'Normal',
  });
  raplZone(root, 'intel-rapl:0', 'package-0', 1000000);
  raplZone(root, 'intel-rapl:0:0', 'core', 400000);
  raplZone(root, 'intel-rapl:0:1', 'uncore', 100000);
  raplZone(root, 'intel-rapl:1', 'psys', 2000000);
  write('proc/self/mountinfo', [
    '22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw',
    '23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw',
    '24 22 0:22 / /sys rw,nosuid shared:2 - sysfs sysfs rw',
    '25 22 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8000000k',
    '26 22 0:25 / /run rw,nosuid shared:10 - tmpfs tmpfs rw,size=1600000k',
    '27 24 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw',
    '40 22 7:1 / /snap/core22/1380 ro,nodev,relatime shared:20 - squashfs /dev/loop1 ro',
    '41 22 259:3 / /data rw,relatime shared:21 - ext4 /dev/nvme0n1p3 rw',
    '42 22 259:2 /var/lib/docker /var/lib/docker rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw',
    '43 22 0:40 / /mnt/my\\040share rw,relatime shared:30 - nfs4 server:/export rw',
    '',
  ].join('\n'));
  write('proc/self/cgroup', '0::/user.slice/user-1000.slice/session-2.scope\n');
  files('sys/fs/cgroup/user.slice', { 'memory.max': 'max', 'memory.current': 1000, 'cpu.max': 'max 100000' });
}

function server(root) {
  base(root, { model: 'model name\t: AMD EPYC 7763 64-Core Processor', disks: {
    sda: 3907029168, 'dm-0': 104857600, 'dm-1': 20971520, md0: 7814037168, sr0: 0, nbd0: 0,
  } });
  const { files, link } = writer(root);
  files('sys/block/dm-0/dm', { name: 'vg0-root' });
  files('sys/block/dm-1/dm', { name: 'vg0-swap' });
  // One k10temp per socket, told apart by their PCI addresses.
  for (const [n, address, tctl] of [[0, '0000:00:18.3', 45125], [1, '0000:00:19.3', 47250]]) {
    files(`sys/devices/pci0000:00/${address}/hwmon/hwmon${n}`, { name: 'k10temp', temp1_label: 'Tctl', temp1_input: tctl });
    link(`sys/class/hwmon/hwmon${n}`, `../../devices/pci0000:00/${address}/hwmon/hwmon${n}`);
    link(`sys/devices/pci0000:00/${address}/hwmon/hwmon${n}/device`, '../../../' + address);
  }
  // A power meter gives only an average.
  files('sys/class/hwmon/hwmon2', { name: 'power_meter', power1_average: 412000000, power1_average_interval: 1000 });
  // IPMI-style fans that share a label, voltages and a temperature with limits.
  files('sys/class/hwmon/hwmon3', {
    name: 'nct6779', fan1_label: 'FANA', fan1_input: 5400, fan1_min: 600, fan1_alarm: 0,
    fan2_label: 'FANA', fan2_input: 5300, fan2_min: 600, fan2_alarm: 1,
    in0_label: 'Vcore', in0_input: 1800, in0_min: 1500, in0_max: 2000, in0_alarm: 0,
    temp1_label: 'SYSTIN', temp1_input: 41000, temp1_max: 80000, temp1_max_hyst: 75000, temp1_crit: 95000,
    temp1_emergency: 105000, temp1_max_alarm: 0, temp1_crit_alarm: 0,
  });
  raplZone(root, 'intel-rapl:0', 'package-0', 999000000, 1000000000);
  raplZone(root, 'intel-rapl:0:0', 'dram', 500000, 1000000000);
  raplZone(root, 'intel-rapl:1', 'package-1', 2000000, 1000000000);
}

// Two Intel sockets: coretemp's platform devices are numbered by package.
function twoIntelSockets(root) {
  base(root, { model: 'model name\t: Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz' });
  const { files, link } = writer(root);
  for (const [n, temp] of [[0, 51000], [1, 53000]]) {
    files(`sys/devices/platform/coretemp.${n}/hwmon/hwmon${n}`, { name: 'coretemp', temp1_label: `Package id ${n}`, temp1_input: temp });
    link(`sys/class/hwmon/hwmon${n}`, `../../devices/platform/coretemp.${n}/hwmon/hwmon${n}`);
    link(`sys/devices/platform/coretemp.${n}/hwmon/hwmon${n}/device`, `../../../coretemp.${n}`);
  }
}

function raspberryPi(root, { boardModel = true } = {}) {
  const arm = (n) => `processor\t: ${n}\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n` +
    'CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: 0xd08\nCPU revision\t: 3\n';
  base(root, { disks: { mmcblk0: 62333952 } });
  const { write, files } = writer(root);
  write('proc/cpuinfo', `${arm(0)}\n${arm(1)}\nRevision\t: c03111\nSerial\t\t: 10000000abcdef01\nModel\t\t: Raspberry Pi 4 Model B Rev 1.1\n`);
  if (boardModel) write('proc/device-tree/model', 'Raspberry Pi 4 Model B Rev 1.1\0');
  files('sys/class/hwmon/hwmon0', { name: 'cpu_thermal', temp1_input: 48686 });
  // The under-voltage warning: a chip with one alarm and nothing else.
  files('sys/class/hwmon/hwmon1', { name: 'rpi_volt', in0_lcrit_alarm: 1 });
  files('sys/class/thermal/thermal_zone0', { type: 'cpu-thermal', temp: 48686 });
}

// A container on cgroup v2, whose own cgroup and its parent set limits.
function container(root, { v1 = false } = {}) {
  base(root, { disks: {} });
  const { write, files } = writer(root);
  if (v1) {
    write('proc/self/cgroup', '12:memory:/docker/abc123\n11:cpu,cpuacct:/docker/abc123\n1:name=systemd:/docker/abc123\n');
  } else {
    write('proc/self/cgroup', '0::/docker/abc123\n');
  }
  files('sys/fs/cgroup/docker/abc123', { 'cpu.max': '150000 100000', 'memory.max': 536870912, 'memory.current': 134217728 });
  files('sys/fs/cgroup/docker', { 'cpu.max': 'max 100000', 'memory.max': 268435456, 'memory.current': 201326592 });
  write('proc/self/mountinfo', [
    '600 500 0:52 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w',
    '601 600 0:55 / /proc rw,nosuid - proc proc rw',
    '602 600 0:56 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k',
    '610 600 254:1 /var/lib/docker/containers/abc123/hostname /etc/hostname rw,relatime - ext4 /dev/vda1 rw',
    '611 600 254:1 /var/lib/docker/containers/abc123/hosts /etc/hosts rw,relatime - ext4 /dev/vda1 rw',
    '',
  ].join('\n'));
}

module.exports = { laptop, server, twoIntelSockets, raspberryPi, container, raplZone, writer };
