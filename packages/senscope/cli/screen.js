'use strict';
// The size the table is fitted to: the terminal's, or else COLUMNS and LINES
// from the environment (80 columns and no limit of lines when unset).
function screenOf(out, environment = process.env) {
  const fromEnvironment = (name) => (/^[1-9]\d*$/.test(environment[name] || '') ? Number(environment[name]) : undefined);
  return {
    columns: (out.isTTY && out.columns) || fromEnvironment('COLUMNS') || 80,
    rows: (out.isTTY && out.rows) || fromEnvironment('LINES') || Infinity,
  };
}

// The screen less `lines` rows kept for other text (a prompt, a title).
const lessRows = (screen, lines) => ({ ...screen, rows: Math.max(1, screen.rows - lines) });

module.exports = { screenOf, lessRows };
