'use strict';
// The loopback web server for the demo collection's JSON documents and images.
//   /doc/<slug>.json   the document (broken-doc: truncated JSON; lost-doc's URL points at a missing file)
//   /img/<file>        the image (lost-image: 404)

const http = require('node:http');
const { lookupPath, documentOf } = require('./demo');
const { renderImage } = require('./images');

function createWebServer(base) {
  const images = new Map(); // slug -> {contentType, body}
  return http.createServer({ noDelay: true }, (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const hit = req.method === 'GET' || req.method === 'HEAD' ? lookupPath(url.pathname) : null;
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store' });
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    if (url.pathname === '/') return send(200, 'text/plain; charset=utf-8', 'Vantry dev node: demo documents under /doc, images under /img\n');
    if (!hit || (hit.what === 'img' && hit.t.image === 'missing')) return send(404, 'text/plain; charset=utf-8', 'Not Found\n');
    if (hit.what === 'doc') {
      const text = JSON.stringify(documentOf(hit.t, base()), null, 1);
      // The broken document stops in the middle of a value, as a cut-off download would.
      return send(200, 'application/json', hit.t.doc === 'malformed' ? text.slice(0, Math.floor(text.length / 2)) : text);
    }
    if (!images.has(hit.t.slug)) images.set(hit.t.slug, renderImage(hit.t.kind, hit.t.hue));
    const img = images.get(hit.t.slug);
    return send(200, img.contentType, img.body);
  });
}

module.exports = { createWebServer };
