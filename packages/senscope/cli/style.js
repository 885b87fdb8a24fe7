'use strict';
// The few text styles the command uses, from Node's own table of terminal
// codes (util.inspect.colors), or plain text when colour is off.
const { inspect } = require('util');

function style(name, enabled) {
  if (!enabled) return (text) => text;
  const [on, off] = inspect.colors[name];
  return (text) => `\x1b[${on}m${text}\x1b[${off}m`;
}

// Colour only on a terminal, and never when NO_COLOR is set to anything.
function stylesFor(out, environment = process.env) {
  const enabled = Boolean(out.isTTY) && !environment.NO_COLOR;
  return { bold: style('bold', enabled), dim: style('dim', enabled), yellow: style('yellow', enabled) };
}

module.exports = { stylesFor };
