'use strict';
// The websocket API: account, program, signature, logs, slot and root subscriptions and their
// unsubscribes. After every state change the subscribed accounts are read again and a notification goes
// out when one differs from what that subscription last saw (at the subscription's commitment: confirmed
// and finalized views lag by the node's confirmation delays). Slots and roots follow the node's clock.

const { WebSocketServer } = require('ws');
const { encodeAccount, pubkeyParam, RpcError, stringify } = require('./encode');
const { matchesFilters, checkFilters } = require('./rpc');

const LEVEL = { processed: 0, recent: 0, confirmed: 1, single: 1, singleGossip: 1, finalized: 2, root: 2, max: 2 };

class PubSub {
  constructor(node) {
    this.node = node;
    this.subs = new Map(); // id -> subscription
    this.nextId = 1;
    this.refuse = false;
    this.wss = null;
    this.ticker = null;
    node.chain.on('changed', () => this.onChanged());
    node.chain.on('slot', (block) => this.onSlot(block));
    node.chain.on('transaction', (rec) => this.onTransaction(rec));
    this.lastRoot = null;
  }

  listen(port, host) {
    return new Promise((resolve, reject) => {
      const wss = new WebSocketServer({
        port, host,
        verifyClient: (info, cb) => (this.refuse ? cb(false, 503, 'Service Unavailable') : cb(true)),
      });
      wss.once('listening', () => { this.wss = wss; resolve(wss.address().port); });
      wss.once('error', reject);
      wss.on('connection', (ws) => this.onConnection(ws));
    });
  }

  close() {
    clearInterval(this.ticker);
    if (!this.wss) return Promise.resolve();
    for (const c of this.wss.clients) c.terminate();
    return new Promise((r) => this.wss.close(() => r()));
  }

  /** Ends every open websocket: 'close' sends a close frame (1001), 'drop' cuts the TCP connection. */
  disconnectAll(mode = 'close') {
    let n = 0;
    for (const c of this.wss.clients) { if (mode === 'drop') c.terminate(); else c.close(1001, 'closed by admin'); n++; }
    return n;
  }

  onConnection(ws) {
    ws.on('message', (raw) => {
      let req;
      try { req = JSON.parse(raw.toString()); } catch (e) {
        ws.send(stringify({ jsonrpc: '2.0', error: { code: -32700, message: 'Parse error' }, id: null }));
        return;
      }
      const id = req && req.id !== undefined ? req.id : null;
      try {
        const result = this.call(ws, req);
        ws.send(stringify({ jsonrpc: '2.0', result, id }));
      } catch (e) {
        const error = e instanceof RpcError ? { code: e.code, message: e.message } : { code: -32603, message: 'Internal error' };
        ws.send(stringify({ jsonrpc: '2.0', error, id }));
      }
    });
    ws.on('close', () => { for (const [id, s] of this.subs) if (s.ws === ws) this.subs.delete(id); });
    ws.on('error', () => {});
  }

  call(ws, req) {
    const p = Array.isArray(req.params) ? req.params : [];
    const c = (p[1] && typeof p[1] === 'object') ? p[1] : {};
    const level = LEVEL[c.commitment ?? 'finalized'];
    if (level === undefined) throw new RpcError(-32602, 'Invalid params: unknown commitment');
    switch (req.method) {
      case 'accountSubscribe': {
        const key = pubkeyParam(p[0]);
        encodeAccount(this.node.chain.getAccount(key), c, (k) => this.node.chain.getAccount(k)); // validates the encoding
        const sub = { kind: 'account', ws, key, config: c, level, last: this.snapshotOf(key, c) };
        return this.add(sub);
      }
      case 'signatureSubscribe': {
        if (typeof p[0] !== 'string') throw new RpcError(-32602, 'Invalid params: expected a signature');
        const id = this.add({ kind: 'signature', ws, signature: p[0], level, received: !!c.enableReceivedNotification });
        this.ensureTicker();
        setImmediate(() => this.checkSignatures());
        return id;
      }
      case 'programSubscribe': {
        const program = pubkeyParam(p[0]);
        const filters = c.filters ?? [];
        checkFilters(filters);
        encodeAccount(null, c); // validates the encoding
        const sub = { kind: 'program', ws, program, filters, config: c, level };
        sub.last = this.programSnapshot(sub);
        return this.add(sub);
      }
      case 'logsSubscribe': {
        const f = p[0];
        let mentions = null;
        if (f && typeof f === 'object' && Array.isArray(f.mentions)) {
          if (f.mentions.length !== 1) throw new RpcError(-32602, 'Invalid Request: Only 1 address supported');
          mentions = pubkeyParam(f.mentions[0]).toBase58();
        } else if (f !== 'all' && f !== 'allWithVotes') {
          throw new RpcError(-32602, 'Invalid params: expected "all", "allWithVotes" or {"mentions": [address]}');
        }
        return this.add({ kind: 'logs', ws, mentions, level });
      }
      case 'slotSubscribe': return this.add({ kind: 'slot', ws });
      case 'rootSubscribe': return this.add({ kind: 'root', ws });
      case 'accountUnsubscribe':
      case 'programUnsubscribe':
      case 'logsUnsubscribe':
      case 'slotUnsubscribe':
      case 'rootUnsubscribe':
      case 'signatureUnsubscribe': {
        const s = this.subs.get(p[0]);
        const kind = req.method.slice(0, -'Unsubscribe'.length);
        if (!s || s.ws !== ws || s.kind !== kind) throw new RpcError(-32602, 'Invalid subscription id.');
        this.subs.delete(p[0]);
        return true;
      }
      default:
        throw new RpcError(-32601, 'Method not found');
    }
  }

  add(sub) { const id = this.nextId++; sub.id = id; this.subs.set(id, sub); return id; }

  snapshotOf(key, config) {
    return stringify(encodeAccount(this.node.chain.getAccount(key), config, (k) => this.node.chain.getAccount(k)));
  }

  /** pubkey -> encoded account text, for the accounts a program subscription matches. */
  programSnapshot(sub) {
    const chain = this.node.chain;
    const out = new Map();
    for (const { pubkey, account } of chain.programAccounts(sub.program)) {
      if (!matchesFilters(account, sub.filters)) continue;
      out.set(pubkey.toBase58(), stringify(encodeAccount(account, sub.config, (k) => chain.getAccount(k))));
    }
    return out;
  }

  send(s, method, result) {
    if (s.ws.readyState === 1) s.ws.send(stringify({ jsonrpc: '2.0', method, params: { result, subscription: s.id } }));
  }

  later(level, fn) {
    const d = this.delayFor(level);
    if (d === 0) fn(); else setTimeout(fn, d).unref();
  }

  onSlot(block) {
    const chain = this.node.chain;
    const root = chain.slotAt(2);
    const rootMoved = root !== this.lastRoot;
    this.lastRoot = root;
    for (const s of this.subs.values()) {
      if (s.kind === 'slot') this.send(s, 'slotNotification', { parent: block.slot, root, slot: chain.slot });
      else if (s.kind === 'root' && rootMoved) this.send(s, 'rootNotification', root);
    }
  }

  onTransaction(rec) {
    for (const s of this.subs.values()) {
      if (s.kind !== 'logs') continue;
      if (s.mentions && !(rec.keys ?? []).includes(s.mentions)) continue;
      this.later(s.level, () => {
        if (!this.subs.has(s.id) || rec.hidden) return;
        this.send(s, 'logsNotification', { context: { slot: rec.slot }, value: { err: rec.err, logs: rec.logs, signature: rec.signature } });
      });
    }
  }

  checkProgram(s) {
    if (!this.subs.has(s.id) || s.ws.readyState !== 1) return;
    const now = this.programSnapshot(s);
    const chain = this.node.chain;
    for (const [pubkey, text] of now) {
      if (s.last.get(pubkey) === text) continue;
      const value = encodeAccount(chain.getAccount(pubkey), s.config, (k) => chain.getAccount(k));
      const item = { account: value, pubkey };
      this.send(s, 'programNotification', { context: { slot: chain.slot }, value: item });
    }
    s.last = now;
  }

  delayFor(level) { return level === 0 ? 0 : level === 1 ? this.node.chain.confirmDelayMs : this.node.chain.finalizeDelayMs; }

  onChanged() {
    for (const s of this.subs.values()) {
      if (s.kind === 'account') this.later(s.level, () => this.checkAccount(s));
      else if (s.kind === 'program') this.later(s.level, () => this.checkProgram(s));
    }
    if ([...this.subs.values()].some((s) => s.kind === 'signature')) this.ensureTicker();
  }

  checkAccount(s) {
    if (!this.subs.has(s.id) || s.ws.readyState !== 1) return;
    const now = this.snapshotOf(s.key, s.config);
    if (now === s.last) return;
    s.last = now;
    const value = encodeAccount(this.node.chain.getAccount(s.key), s.config, (k) => this.node.chain.getAccount(k));
    s.ws.send(stringify({
      jsonrpc: '2.0', method: 'accountNotification',
      params: { result: { context: { slot: this.node.chain.slot }, value }, subscription: s.id },
    }));
  }

  ensureTicker() {
    if (this.ticker) return;
    this.ticker = setInterval(() => this.checkSignatures(), 25);
    this.ticker.unref();
  }

  checkSignatures() {
    let any = false;
    for (const s of this.subs.values()) {
      if (s.kind !== 'signature') continue;
      any = true;
      const rec = this.node.chain.history.get(s.signature);
      if (!rec || rec.hidden) continue;
      const reached = { processed: 0, confirmed: 1, finalized: 2 }[this.node.chain.commitmentOf(rec)];
      if (reached < s.level) continue;
      this.subs.delete(s.id);
      if (s.ws.readyState === 1) {
        s.ws.send(stringify({
          jsonrpc: '2.0', method: 'signatureNotification',
          params: { result: { context: { slot: this.node.chain.slot }, value: { err: rec.err } }, subscription: s.id },
        }));
      }
    }
    if (!any) { clearInterval(this.ticker); this.ticker = null; }
  }
}

module.exports = { PubSub };
