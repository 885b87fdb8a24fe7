'use strict';
// Names, labels and details come from firmware and drivers: a control
// character in them could move the cursor, recolour or retitle the terminal.
// They are shown as escapes (\x1b, \x07) instead; JSON output stays as it is.
// C0 controls, DEL and the C1 controls (U+0080-U+009F: 0x9B starts a control
// sequence on some terminals).
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;
const escapeOf = (char) => `\\x${char.charCodeAt(0).toString(16).padStart(2, '0')}`;

const visible = (text) => String(text).replace(CONTROL, escapeOf);

// A multi-line text (the details): line breaks and tabs stay, every other
// control character is escaped, a carriage return included.
const visibleLines = (text) => String(text).replace(CONTROL, (char) => (char === '\n' || char === '\t' ? char : escapeOf(char)));

module.exports = { visible, visibleLines };
