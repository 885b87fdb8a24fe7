'use strict';
// The live page and its assets, read once at start into memory. Requests are
// matched against this fixed table by their exact path, so no path from a
// request ever reaches the file system.
const fs = require('fs');
const os = require('os');
const path = require('path');

const pageDir = path.join(__dirname, 'page');

const ASSETS = [
  ['/', 'index.html', 'text/html; charset=utf-8'],
  ['/assets/page.js', 'page.js', 'text/javascript; charset=utf-8'],
  ['/assets/page.css', 'page.css', 'text/css; charset=utf-8'],
  ['/assets/quantities.js', 'quantities.js', 'text/javascript; charset=utf-8'],
  ['/assets/sections.js', 'sections.js', 'text/javascript; charset=utf-8'],
  ['/assets/charts.js', 'charts.js', 'text/javascript; charset=utf-8'],
  ['/assets/uPlot.iife.min.js', 'vendor/uPlot.iife.min.js', 'text/javascript; charset=utf-8'],
  ['/assets/uPlot.min.css', 'vendor/uPlot.min.css', 'text/css; charset=utf-8'],
];

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// Map of request path → { body, contentType }. The page names the machine
// and learns the refresh interval from its <html data-interval> attribute.
function loadPageAssets({ interval, host = os.hostname() }) {
  const assets = new Map();
  for (const [route, file, contentType] of ASSETS) {
    let body = fs.readFileSync(path.join(pageDir, file));
    if (file === 'index.html') {
      body = Buffer.from(body.toString('utf8').replace('{{interval}}', String(interval))
        .replace(/\{\{host\}\}/g, escapeHtml(host)));
    }
    assets.set(route, { body, contentType });
  }
  return assets;
}

module.exports = { loadPageAssets };
