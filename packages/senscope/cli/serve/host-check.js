'use strict';
// Which Host a request may name. A web page whose name an attacker rebinds
// to 127.0.0.1 sends its own name as Host; answering only IP literals,
// localhost, this machine's own name and the names given with --allow-host
// keeps such a page from reading the sensors, on loopback as on every
// address, while scrapes by address or host name still work.
const net = require('net');
const os = require('os');

// host, or [v6], then an optional :port.
const HOST_PORT = /^(\[[^\]]*\]|[^:[\]]*)(?::(\d{1,5}))?$/;
const NAME = /^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*$/;

// A host name as compared: lower case, no trailing dot; null when it is not
// a name (too long, or a character no name has).
function hostName(text) {
  const name = String(text).toLowerCase().replace(/\.$/, '');
  return name.length <= 253 && NAME.test(name) ? name : null;
}

// The names always answered: localhost and this machine's name, also
// without its domain.
function ownNames(machine = os.hostname()) {
  const names = new Set(['localhost']);
  const own = hostName(machine);
  if (own) {
    names.add(own);
    names.add(own.split('.')[0]);
  }
  return names;
}

// (value of Host, or an absolute target's authority) → 'allowed',
// 'misdirected' (a name not served) or 'bad' (not a host at all).
function hostChecker({ allowed = [], machine } = {}) {
  const names = ownNames(machine);
  for (const name of allowed) names.add(hostName(name));
  return (value) => {
    const parts = HOST_PORT.exec(String(value).trim());
    if (!parts || (parts[2] !== undefined && Number(parts[2]) > 65535)) return 'bad';
    const host = parts[1];
    if (host.startsWith('[')) return net.isIPv6(host.slice(1, -1)) ? 'allowed' : 'bad';
    if (net.isIPv4(host)) return 'allowed';
    const name = hostName(host);
    if (!name) return 'bad';
    return names.has(name) ? 'allowed' : 'misdirected';
  };
}

module.exports = { hostChecker, hostName };
