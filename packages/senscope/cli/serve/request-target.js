'use strict';
// The request target as sent: origin form ("/metrics?x") or absolute form
// ("http://host:8597/metrics"), which HTTP/1.1 servers must accept too. The
// path is not decoded or normalised: it is only compared with fixed routes.
const ABSOLUTE = /^https?:\/\/([^/?#]*)([^?#]*)/i;

// { authority, path }: authority is null in origin form; path without the
// query, "/" when an absolute target has none.
function requestTarget(url) {
  const text = String(url);
  const absolute = ABSOLUTE.exec(text);
  if (absolute) return { authority: absolute[1], path: absolute[2] || '/' };
  return { authority: null, path: text.split('?')[0] };
}

module.exports = { requestTarget };
