'use strict';
// One dev node: the chain with its emulated programs, the demo collection, and the four loopback
// servers (JSON-RPC on P, websocket on P+1, web documents, admin).

const http = require('node:http');
const { Keypair } = require('@solana/web3.js');
const { Chain } = require('./chain');
const { createMethods, handleOne } = require('./rpc');
const { PubSub } = require('./pubsub');
const { Faults } = require('./faults');
const { DemoCollection, keys: demoKeys, DEFAULT_COUNT } = require('./demo');
const os = require('node:os');
const { createWebServer, CORS } = require('./web');
const { createAdminServer } = require('./admin');
const { stringify } = require('./encode');
const highscore = require('./emulated/highscore');
const burn = require('./emulated/burn');
const { createGemFarm } = require('./emulated/gemfarm');
const { MwaWalletApp } = require('./wallet/mwa');
const { DeepLinkRedirects } = require('./wallet/deeplink');

const HOST = '127.0.0.1';
const MAX_BODY = 4 << 20;

const log = (s) => process.stderr.write(`devnode: ${s}\n`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The address others reach this machine on when the node listens on every interface. */
function publicAddress(host) {
  if (host !== '0.0.0.0' && host !== '::') return host;
  for (const list of Object.values(os.networkInterfaces())) {
    for (const a of list || []) if (a.family === 'IPv4' && !a.internal) return a.address;
  }
  return '127.0.0.1';
}

function listen(server, port, host = HOST) {
  return new Promise((resolve, reject) => {
    const onError = (e) => { server.off('listening', onListening); reject(e); };
    const onListening = () => { server.off('error', onError); resolve(server.address().port); };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen(port, host);
  });
}

class DevNode {
  /**
   * @param {object} options
   * @param {number} [options.port] JSON-RPC port (websocket = port + 1); 0 picks free ones
   * @param {boolean} [options.legacyRpc] also answer the methods Agave 2.0 removed
   * @param {boolean} [options.gift] the first airdrop to a new address also seeds the demo collection there
   * @param {number} [options.seedCount] demo NFTs seeded for the demo owner at start (default 12)
   * @param {boolean} [options.shapes] seed the shapes collection too (Token-2022, programmable, ipfs/ar, big images)
   * @param {boolean} [options.das] answer getAssetsByOwner (default true)
   * @param {boolean} [options.verbose] log every JSON-RPC call and its outcome to stderr
   * @param {number} [options.slotMs] slot length on the node's clock (0: a block per landed transaction)
   * @param {number} [options.blockhashLife] blocks a blockhash stays valid
   * @param {{programId: PublicKey, file: string}[]} [options.programs] compiled programs to load
   * @param {string} [options.host] interface to listen on (default 127.0.0.1; the admin server stays on it)
   * @param {string} [options.play] folder of the browser build, served by the web server under /play/
   */
  constructor(options = {}) {
    this.options = { port: 0, legacyRpc: false, gift: false, seedCount: DEFAULT_COUNT, host: HOST, ...options };
    this.chain = new Chain({
      confirmDelayMs: options.confirmDelayMs, finalizeDelayMs: options.finalizeDelayMs, slotMs: options.slotMs, blockhashLife: options.blockhashLife,
    });
    this.faults = new Faults();
    this.webBase = null;
    this.demo = new DemoCollection(this.chain, () => this.webBase);
    this.gemFarm = createGemFarm({ rewardMint: demoKeys().gameToken.publicKey });
    for (const e of [highscore, burn, ...this.gemFarm.emulators]) this.chain.addEmulator(e);
    // Compiled programs asked for on the start line replace the node's own stand-ins.
    for (const { programId, file } of this.options.programs ?? []) {
      const replaced = this.chain.loadProgram(programId, file);
      log(`program ${programId.toBase58()} loaded from ${file}${replaced ? ` (instead of the node's ${replaced})` : ''}`);
    }
    this.methods = createMethods(this);
    this.pubsub = new PubSub(this);
    this.snapshots = new Map();
    this.nextSnapshot = 1;
  }

  async start() {
    const host = this.options.host;
    const shown = publicAddress(host);
    this.web = createWebServer(() => this.webBase, {
      play: this.options.play,
      nodeInfo: () => ({ rpcPort: this.rpcPort, wsPort: this.rpcPort + 1 }),
      faults: this.faults,
      deepLink: () => this.deepLink,
      testWallet: () => ({ accounts: this.testWallet.map((k) => ({
        address: k.publicKey.toBase58(), publicKey: Buffer.from(k.publicKey.toBytes()).toString('base64'),
        seed: Buffer.from(k.secretKey.slice(0, 32)).toString('base64'),
      })) }),
    });
    const webPort = await listen(this.web, 0, host);
    this.webBase = `http://${shown}:${webPort}`;
    this.demo.init();
    this.gemFarm.seed(this.chain);
    if (this.options.seedCount > 0 || this.options.shapes) this.demo.seed(demoKeys().demoOwner.publicKey, this.options.seedCount, this.options.shapes);
    // The page tests' wallet: two funded accounts, the first with the demo collection.
    this.testWallet = [];
    if (this.options.play) {
      this.testWallet = [Keypair.generate(), Keypair.generate()];
      for (const k of this.testWallet) this.chain.airdrop(k.publicKey, 10 * 1e9);
      this.demo.seed(this.testWallet[0].publicKey, this.options.seedCount > 0 ? this.options.seedCount : DEFAULT_COUNT);
      // The Mobile Wallet Adapter stand-in signs as the first account and sends through this node.
      const k = this.testWallet[0];
      this.mwa = new MwaWalletApp({
        keypair: { publicKey: k.publicKey.toBytes(), secretKey: k.secretKey },
        send: async (wire) => this.methods.sendTransaction([wire, { encoding: 'base64' }]),
      });
      // So does the deep-link stand-in that answers a page by redirecting it.
      this.deepLink = new DeepLinkRedirects(k, {
        send: async (wire) => this.methods.sendTransaction([Buffer.from(wire).toString('base64'), { encoding: 'base64' }]),
      });
    }

    this.rpc = http.createServer({ noDelay: true }, (req, res) => this.serveRpc(req, res));
    const rpcPort = await this.listenRpcPair(this.options.port);
    this.rpcPort = rpcPort;
    this.admin = createAdminServer(this);
    const adminPort = await listen(this.admin, 0);
    this.chain.startClock();
    this.urls = {
      rpc: `http://${shown}:${rpcPort}`, ws: `ws://${shown}:${rpcPort + 1}`, web: this.webBase, admin: `http://${HOST}:${adminPort}`,
    };
    if (this.options.play) this.urls.play = `${this.webBase}/play/`;
    return this.urls;
  }

  /** Binds JSON-RPC on P and the websocket on P+1; with P = 0 tries free pairs until one fits. */
  async listenRpcPair(port) {
    for (let attempt = 0; attempt < 50; attempt++) {
      const p = await listen(this.rpc, port, this.options.host);
      try {
        await this.pubsub.listen(p + 1, this.options.host);
        return p;
      } catch (e) {
        await new Promise((r) => this.rpc.close(() => r()));
        if (port !== 0) throw new Error(`websocket port ${p + 1} is taken: ${e.message}`);
      }
    }
    throw new Error('no free pair of ports for JSON-RPC and websocket');
  }

  async stop() {
    this.chain.stopClock();
    if (this.mwa) this.mwa.close();
    await this.pubsub.close();
    const closeServer = (s) => s && new Promise((r) => { s.close(() => r()); s.closeAllConnections?.(); });
    await Promise.all([closeServer(this.rpc), closeServer(this.web), closeServer(this.admin)]);
  }

  /** requestAirdrop: with gifts on, a brand-new address also receives the demo collection. */
  airdrop(key, lamports) {
    const isNew = this.chain.getAccount(key) === null && !this.demo.owners.has(key.toBase58());
    const signature = this.chain.airdrop(key, lamports);
    if (this.options.gift && isNew) {
      log(`gift: seeding the demo collection for ${key.toBase58()}`);
      this.demo.seed(key, this.options.seedCount > 0 ? this.options.seedCount : DEFAULT_COUNT, this.options.shapes);
    }
    return signature;
  }

  snapshot() {
    const id = this.nextSnapshot++;
    this.snapshots.set(id, { chain: this.chain.snapshot(), demo: this.demo.snapshot(), farm: this.gemFarm.save() });
    return id;
  }

  restore(id) {
    const s = this.snapshots.get(id);
    if (!s) throw new Error(`no snapshot ${id}`);
    this.demo.restore(s.demo);
    this.gemFarm.load(structuredClone(s.farm));
    this.chain.restore(s.chain);
  }

  async serveRpc(req, res) {
    const reply = (status, body, headers = {}) => {
      res.writeHead(status, { ...CORS, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), ...headers });
      res.end(body);
    };
    if (req.method === 'OPTIONS') { res.writeHead(204, CORS); return res.end(); }
    if (req.method === 'GET' && req.url === '/health') {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      return res.end('ok');
    }
    if (req.method !== 'POST') return reply(405, stringify({ jsonrpc: '2.0', error: { code: -32600, message: 'Only POST is supported' }, id: null }));
    let text;
    try { text = await readText(req); } catch (e) { return reply(413, stringify({ jsonrpc: '2.0', error: { code: -32600, message: 'Request too large' }, id: null })); }
    let body;
    try { body = JSON.parse(text); } catch (e) {
      return reply(200, stringify({ jsonrpc: '2.0', error: { code: -32700, message: 'Parse error' }, id: null }));
    }
    const batch = Array.isArray(body);
    const reqs = batch ? body : [body];
    if (batch && reqs.length === 0) return reply(200, stringify({ jsonrpc: '2.0', error: { code: -32600, message: 'Invalid request' }, id: null }));
    const rules = reqs.map((r) => this.faults.take(r && typeof r.method === 'string' ? r.method : ''));
    const delay = Math.max(0, ...rules.map((r) => (r && r.delayMs) || 0));
    if (delay) await sleep(delay);
    const wire = rules.find((r) => r && (r.httpStatus || r.malformed || r.drop));
    if (wire && wire.drop) return req.socket.destroy();
    if (wire && wire.httpStatus) {
      const id = reqs[0] && reqs[0].id !== undefined ? reqs[0].id : null;
      const fallback = wire.httpStatus === 429
        ? stringify({ jsonrpc: '2.0', error: { code: 429, message: 'Too many requests for a specific RPC call, contact your app developer or support.' }, id })
        : stringify({ jsonrpc: '2.0', error: { code: -32603, message: http.STATUS_CODES[wire.httpStatus] || 'Error' }, id });
      const retryAfter = wire.retryAfter ?? (wire.httpStatus === 429 ? 1 : undefined);
      return reply(wire.httpStatus, wire.body ?? fallback, retryAfter !== undefined ? { 'Retry-After': String(retryAfter) } : {});
    }
    const answers = reqs.map((r, i) => {
      const rule = rules[i];
      if (rule && rule.error) return { jsonrpc: '2.0', error: rule.error, id: r && r.id !== undefined ? r.id : null };
      return handleOne(this.methods, r);
    });
    if (this.options.verbose) {
      for (const [i, a] of answers.entries()) log(`rpc ${reqs[i] && reqs[i].method} -> ${a.error ? `error ${a.error.code} ${a.error.message}` : 'ok'}`);
    }
    const out = stringify(batch ? answers : answers[0]);
    if (wire && wire.malformed) return reply(200, out.slice(0, Math.max(1, Math.floor(out.length / 2))));
    return reply(200, out);
  }
}

function readText(req) {
  return new Promise((resolve, reject) => {
    const parts = []; let n = 0;
    req.on('data', (c) => { n += c.length; if (n > MAX_BODY) { reject(new Error('too large')); req.destroy(); } else parts.push(c); });
    req.on('end', () => resolve(Buffer.concat(parts).toString()));
    req.on('error', reject);
  });
}

module.exports = { DevNode };
