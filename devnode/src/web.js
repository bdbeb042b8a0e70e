'use strict';
// The loopback web server for the demo collection's JSON documents and images.
//   /doc/<slug>.json   the document (broken-doc: truncated JSON; lost-doc's URL points at a missing file)
//   /img/<file>        the image (lost-image: 404)
//   /play/...          the browser build's files (with --play DIR), and /play/node.json: the node's ports;
//                      sw.js, the page's service worker, is never cached and may control /play/
//   /ipfs/<cid>/<file>, /ar/<id>   gateway routes: the documents and images addressed as ipfs:// and ar://
//   /phantom/ul/v1/<method>  (with --play) the deep-link wallet stand-in answering a page by redirect
//                      (wallet/deeplink.js DeepLinkRedirects)
//   /play/test-wallet.js  a wallet for page tests (wallet/test-wallet.js), and /play/test-wallet.json: the
//                      seeds of its funded devnet accounts (made at start; they hold nothing of value)
// Every answer allows any origin (CORS), so a page served from elsewhere can read the documents.
// Fault rules with a `path` apply here (delay, drop, HTTP status), and `web` rules hold answers back.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { lookupPath, documentOf } = require('./demo');
const { renderImage } = require('./images');

const CORS = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'GET, HEAD, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type, Accept, solana-client', 'Access-Control-Max-Age': '600' };

const PLAY_TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png', '.css': 'text/css',
  '.webmanifest': 'application/manifest+json',
};

/** The built page's files under /play/, gzip-compressed for clients that take it (kept per file version). */
function playServer(folder, nodeInfo, testWallet) {
  const packed = new Map(); // file -> {mtimeMs, gzip}
  return (req, res, pathname) => {
    const headers = { ...CORS, 'Cache-Control': 'no-cache' };
    if (pathname === '/play/node.json') {
      const body = JSON.stringify(nodeInfo());
      res.writeHead(200, { ...headers, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      return res.end(req.method === 'HEAD' ? undefined : body);
    }
    if (pathname === '/play/test-wallet.json' || pathname === '/play/test-wallet.js') {
      const json = pathname.endsWith('.json');
      const body = json ? JSON.stringify(testWallet()) : fs.readFileSync(path.join(__dirname, 'wallet/test-wallet.js'));
      res.writeHead(200, { ...headers, 'Content-Type': json ? 'application/json' : PLAY_TYPES['.js'], 'Content-Length': Buffer.byteLength(body) });
      return res.end(req.method === 'HEAD' ? undefined : body);
    }
    if (pathname === '/play' ) { res.writeHead(301, { ...headers, Location: '/play/' }); return res.end(); }
    const relative = decodeURIComponent(pathname.slice('/play/'.length)) || 'vantry.html';
    const file = path.resolve(folder, relative);
    const type = PLAY_TYPES[path.extname(file)];
    let stat = null;
    // Only files inside the folder, of the kinds the page is made of.
    if (type && file.startsWith(path.resolve(folder) + path.sep)) { try { stat = fs.statSync(file); } catch (e) { stat = null; } }
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      return res.end('Not Found\n');
    }
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    // A validator per file version and encoding, so that a check (the service worker fetching a build the
    // page has just loaded) costs a 304 instead of the file again.
    const etag = `"${stat.size.toString(36)}-${Math.round(stat.mtimeMs * 1000).toString(36)}${gzip ? '-gz' : ''}"`;
    if (relative !== 'sw.js' && req.headers['if-none-match'] === etag) {
      res.writeHead(304, { ...headers, ETag: etag, Vary: 'Accept-Encoding' });
      return res.end();
    }
    let body = fs.readFileSync(file);
    if (gzip) {
      let p = packed.get(file);
      if (!p || p.mtimeMs !== stat.mtimeMs) packed.set(file, (p = { mtimeMs: stat.mtimeMs, gzip: zlib.gzipSync(body, { level: 9 }) }));
      body = p.gzip;
      headers['Content-Encoding'] = 'gzip';
    }
    // The service worker is asked for afresh on every check (a stale one would keep an old build) and may
    // control the page's folder, its own.
    if (relative === 'sw.js') Object.assign(headers, { 'Cache-Control': 'no-store', 'Service-Worker-Allowed': '/play/' });
    else headers.ETag = etag;
    res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': body.length, Vary: 'Accept-Encoding' });
    return res.end(req.method === 'HEAD' ? undefined : body);
  };
}

/**
 * @param {() => string} base the server's own address, for the documents' image links
 * @param {object} [options]
 * @param {string} [options.play] folder of the browser build, served under /play/
 * @param {() => object} [options.nodeInfo] what /play/node.json tells the page (the node's ports)
 * @param {object} [options.faults] the node's fault rules (those with a `path` or `web` apply here)
 * @param {() => object} [options.testWallet] what /play/test-wallet.json tells the test wallet
 * @param {() => object} [options.deepLink] the deep-link stand-in (DeepLinkRedirects) for /phantom/ul/
 */
function createWebServer(base, options = {}) {
  const images = new Map(); // slug -> {contentType, body}
  const play = options.play ? playServer(options.play, options.nodeInfo || (() => ({})), options.testWallet || (() => ({ accounts: [] }))) : null;
  const faults = options.faults || null;
  return http.createServer({ noDelay: true }, async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (req.method === 'OPTIONS') { res.writeHead(204, CORS); return res.end(); }
    if (play && (req.method === 'GET' || req.method === 'HEAD') && (url.pathname === '/play' || url.pathname.startsWith('/play/'))) return play(req, res, url.pathname);
    const deepLink = options.deepLink && options.deepLink();
    if (deepLink && req.method === 'GET' && url.pathname.startsWith('/phantom/ul/')) {
      const a = await deepLink.answer(url.pathname, url.search);
      if (a.location) { res.writeHead(302, { Location: a.location, 'Cache-Control': 'no-store' }); return res.end(); }
      res.writeHead(a.status, { 'Content-Type': 'text/plain; charset=utf-8' });
      return res.end(`${a.error}\n`);
    }
    const hit = req.method === 'GET' || req.method === 'HEAD' ? lookupPath(url.pathname) : null;
    const send = (status, type, body) => {
      res.writeHead(status, { ...CORS, 'Content-Type': type, 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store' });
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    const held = faults ? faults.webDelay(url.pathname) : 0;
    if (held > 0) await new Promise((r) => setTimeout(r, held));
    const rule = faults ? faults.takePath(url.pathname) : null;
    if (rule && rule.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule && rule.drop) return req.socket.destroy();
    if (rule && rule.httpStatus) {
      const retryAfter = rule.retryAfter ?? (rule.httpStatus === 429 ? 1 : undefined);
      if (retryAfter !== undefined) res.setHeader('Retry-After', String(retryAfter));
      return send(rule.httpStatus, 'text/plain; charset=utf-8', rule.body ?? `${http.STATUS_CODES[rule.httpStatus] || 'Error'}\n`);
    }
    if (url.pathname === '/') return send(200, 'text/plain; charset=utf-8', 'Vantry dev node: demo documents under /doc, images under /img\n');
    if (!hit || (hit.what === 'img' && hit.t.image === 'missing')) return send(404, 'text/plain; charset=utf-8', 'Not Found\n');
    if (hit.what === 'doc') {
      const text = JSON.stringify(documentOf(hit.t, base()), null, 1);
      // The broken document stops in the middle of a value, as a cut-off download would.
      return send(200, 'application/json', hit.t.doc === 'malformed' ? text.slice(0, Math.floor(text.length / 2)) : text);
    }
    if (!images.has(hit.t.slug)) images.set(hit.t.slug, renderImage(hit.t.kind, hit.t.hue, hit.t.size, hit.t.minBytes));
    const img = images.get(hit.t.slug);
    return send(200, img.contentType, img.body);
  });
}

module.exports = { createWebServer, CORS };
