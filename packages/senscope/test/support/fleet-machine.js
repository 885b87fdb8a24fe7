'use strict';
// A machine of a fleet for the dashboard tests: the fake tree of
// fake-machine.js with a hwmon chip (a temperature with its critical limit
// and a fan), a battery and a root filesystem, and an interface that can be
// unplugged and plugged in again (its total then starts again from 0).
const fs = require('fs');
const path = require('path');
const { fakeMachine } = require('./fake-machine');

function files(root, folder, entries) {
  for (const [name, text] of Object.entries(entries)) {
    const file = path.join(root, folder, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, `${text}\n`);
  }
}

// n: the machine's number, so that the machines of a fleet differ.
function fleetMachine(root, n) {
  const base = fakeMachine(root, { cores: 2 + n, model: `Fleet CPU ${n}`, disks: [['vda', 'sda', 'nvme0n1'][n % 3]],
    interfaces: ['eth0', 'eth1'] });
  files(root, 'sys/class/hwmon/hwmon0', { name: 'nct6775', temp1_label: 'SYSTIN', temp1_input: 40000 + n * 1000,
    temp1_crit: 90000, fan1_label: 'Rear', fan1_input: 900 + n * 100 });
  files(root, 'sys/class/power_supply/BAT0', { type: 'Battery', status: 'Discharging', capacity: 80 - n * 10 });
  files(root, 'proc/self', { mountinfo: '22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/vda1 rw' });
  return {
    tick: base.tick,
    unplug(name) {
      base.machine.interfaces = base.machine.interfaces.filter((other) => other !== name);
      fs.rmSync(path.join(root, 'sys/class/net', name), { recursive: true, force: true });
      base.tick();
    },
    plugIn(name) {
      files(root, `sys/class/net/${name}`, { type: 1 });
      base.machine.interfaces = [...base.machine.interfaces, name];
      // A new interface of the same name: the kernel counts from 0 again.
      base.machine.plugged[name] = base.ticks();
      base.tick();
    },
  };
}

module.exports = { fleetMachine };
