'use strict';
// The admin interface (loopback only): fault switches, state changes and the demo collection.
// Every request and answer is JSON. See README.md for the list with examples.

const http = require('node:http');
const { pubkeyParam, stringify } = require('./encode');

const MAX_BODY = 1 << 20;

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = []; let n = 0;
    req.on('data', (c) => { n += c.length; if (n > MAX_BODY) { reject(new Error('body too large')); req.destroy(); } else parts.push(c); });
    req.on('end', () => {
      const text = Buffer.concat(parts).toString();
      if (!text.trim()) return resolve({});
      try { resolve(JSON.parse(text)); } catch (e) { reject(new Error('body is not JSON')); }
    });
    req.on('error', reject);
  });
}

// The Mobile Wallet Adapter stand-in exists beside the page's test wallet (--play).
function mwaOf(node) {
  if (!node.mwa) throw new Error('the wallet app stand-in runs only with --play');
  return node.mwa;
}

function createAdminServer(node) {
  const routes = {
    'GET /admin/collection': () => ({ ...node.demo.describe(), farm: node.gemFarm.describe() }),
    'POST /admin/clock': (b) => {
      if (!Number.isSafeInteger(b.advanceSec) || b.advanceSec < 0 || b.advanceSec > 10 * 365 * 86400) throw new Error('advanceSec must be a whole number of seconds, 0 up to ten years');
      node.chain.advanceClock(b.advanceSec);
      return { unixTimestamp: node.chain.blockTime, advancedSec: node.chain.clockOffsetSec };
    },
    'GET /admin/faults': () => node.faults.list(),
    'POST /admin/fault': (b) => node.faults.add(b),
    'DELETE /admin/fault': (b) => ({ removed: node.faults.remove(b.id) }),
    'POST /admin/faults/clear': () => { node.faults.clear(); node.chain.hideNewSignatures = false; node.pubsub.refuse = false; return { ok: true }; },
    'POST /admin/signatures/unknown': (b) => {
      node.faults.unknownSignatures = b.on !== false;
      node.chain.hideNewSignatures = node.faults.unknownSignatures;
      return { unknownSignatures: node.faults.unknownSignatures };
    },
    'POST /admin/ws/disconnect': (b) => {
      const mode = b.mode ?? 'close';
      if (mode !== 'close' && mode !== 'drop') throw new Error('mode must be "close" or "drop"');
      return { disconnected: node.pubsub.disconnectAll(mode) };
    },
    'POST /admin/ws/refuse': (b) => { node.pubsub.refuse = b.on !== false; return { refuse: node.pubsub.refuse }; },
    'POST /admin/blockhash/expire': () => { node.chain.expireBlockhash(); return { blockhash: node.chain.latestBlockhash() }; },
    'POST /admin/commitment': (b) => {
      for (const k of ['confirmDelayMs', 'finalizeDelayMs']) {
        if (b[k] !== undefined) {
          if (!Number.isFinite(b[k]) || b[k] < 0) throw new Error(`${k} must be a non-negative number`);
          node.chain[k] = b[k];
        }
      }
      return { confirmDelayMs: node.chain.confirmDelayMs, finalizeDelayMs: node.chain.finalizeDelayMs };
    },
    'POST /admin/account': (b) => {
      const key = pubkeyParam(b.address);
      if (!Number.isSafeInteger(b.lamports) || b.lamports < 0) throw new Error('lamports must be a non-negative integer');
      node.chain.setAccount(key, {
        lamports: b.lamports, data: Buffer.from(b.data ?? '', 'base64'),
        owner: b.owner ? pubkeyParam(b.owner) : undefined, executable: !!b.executable,
      });
      return { ok: true };
    },
    'POST /admin/seed': (b) => {
      const owner = pubkeyParam(b.owner);
      const count = b.count ?? 12;
      if (!Number.isInteger(count) || count < 0 || count > 2000) throw new Error('count must be 0..2000');
      return { owner: owner.toBase58(), nfts: node.demo.seed(owner, count) };
    },
    'POST /admin/compressed': (b) => {
      const owner = pubkeyParam(b.owner);
      const count = b.count ?? 1;
      if (!Number.isInteger(count) || count < 1 || count > 2000) throw new Error('count must be 1..2000');
      return { owner: owner.toBase58(), compressed: node.demo.addCompressed(owner, count) };
    },
    'POST /admin/metadata': (b) => node.demo.updateMetadata(pubkeyParam(b.mint), { name: b.name, symbol: b.symbol, uri: b.uri }),
    'POST /admin/mwa/associate': (b) => mwaOf(node).associate(String(b.uri ?? '')),
    'POST /admin/mwa': (b) => {
      const app = mwaOf(node);
      if (b.mode !== undefined) app.setMode(b.mode);
      if (b.signs !== undefined) app.signs = b.signs !== false;
      if (b.icon !== undefined) app.icon = b.icon === null ? null : String(b.icon);
      if (b.clear) app.requests.length = 0;
      return { mode: app.mode, signs: app.signs, requests: app.requests };
    },
    'POST /admin/deeplink': (b) => {
      if (!node.deepLink) throw new Error('the deep-link stand-in runs only with --play');
      if (b.mode !== undefined) node.deepLink.setMode(String(b.mode));
      if (b.clear) node.deepLink.requests = [];
      return { mode: node.deepLink.mode, requests: node.deepLink.requests };
    },
    'GET /admin/deeplink': () => {
      if (!node.deepLink) throw new Error('the deep-link stand-in runs only with --play');
      return { mode: node.deepLink.mode, requests: node.deepLink.requests };
    },
    'GET /admin/mwa': () => ({ mode: mwaOf(node).mode, signs: mwaOf(node).signs, requests: mwaOf(node).requests }),
    'POST /admin/snapshot': () => ({ id: node.snapshot() }),
    'POST /admin/restore': (b) => { node.restore(b.id); return { ok: true }; },
  };

  return http.createServer({ noDelay: true }, async (req, res) => {
    const path = new URL(req.url, 'http://localhost').pathname;
    const route = routes[`${req.method} ${path}`];
    const answer = (status, value) => {
      const body = stringify(value);
      res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      res.end(body);
    };
    if (!route) return answer(404, { error: `no admin route ${req.method} ${path}` });
    try {
      answer(200, await route(await readBody(req)));
    } catch (e) {
      answer(400, { error: e.message });
    }
  });
}

module.exports = { createAdminServer };
