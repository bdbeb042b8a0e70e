'use strict';
// A stand-in for an Android wallet app speaking the Mobile Wallet Adapter 2.0 (local association), for the
// page tests: given the association link a page opened, it serves ws://localhost:<port>/solana-wallet as a
// wallet app does and plays the wallet's side of the protocol with node's own crypto: it checks HELLO_REQ's
// ECDSA signature with the association key, answers with its ECDH point and the session properties, and
// then takes JSON-RPC in AES-128-GCM frames whose sequence numbers it checks.
//
// It signs with the test wallet's first account (a key the node funds and gifts the demo collection to)
// and, for sign_and_send_transactions, sends through the node's JSON-RPC as a wallet would.
//
// Modes (what the "player" does in the wallet app):
//   approve             authorize and sign
//   refuse-authorize    the player declines the authorization (ERROR_AUTHORIZATION_FAILED)
//   refuse-sign         authorizes, then declines to sign (ERROR_NOT_SIGNED)
//   wrong-bytes         signs other bytes than it was given (and sends nothing)
//   drop                the connection drops when the first request arrives
//   bad-sequence, bad-tag, second-hello   protocol faults in its first reply (for the bridge's own tests)
// and, apart from the mode, whether it offers sign_transactions (`signs`, default true) or only
// sign_and_send_transactions, the one 2.0 makes mandatory, and the wallet_icon its authorizations carry
// (`icon`: a data URL as given, or null for none; by default a white square on amber, drawn here).

const crypto = require('node:crypto');
const http = require('node:http');
const nacl = require('tweetnacl');
const { WebSocketServer } = require('ws');

const PROTOCOLS = ['com.solana.mobilewalletadapter.v1', 'com.solana.mobilewalletadapter.v1.base64'];
const MODES = ['approve', 'refuse-authorize', 'refuse-sign', 'wrong-bytes', 'drop', 'bad-sequence', 'bad-tag', 'second-hello'];
const WALLET_ICON = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
  '<rect width="64" height="64" rx="12" fill="#f0a020"/><rect x="14" y="14" width="36" height="36" rx="6" fill="#ffffff"/></svg>').toString('base64');
const LISTEN_MS = 30000; // how long the websocket waits for the page after the link was opened

/** The association link's parts: {point (65 bytes), port, versions}; throws on anything else. */
function parseAssociation(uri) {
  const u = new URL(uri);
  if (u.protocol !== 'solana-wallet:' || u.pathname !== '/v1/associate/local') throw new Error('not a local association link');
  const token = u.searchParams.get('association') || '';
  const point = Buffer.from(token.replace(/[.=]+$/, ''), 'base64url');
  const port = Number(u.searchParams.get('port'));
  if (point.length !== 65 || point[0] !== 4) throw new Error('the association token is not a P-256 point');
  if (!Number.isInteger(port) || port < 49152 || port > 65535) throw new Error('the port is not in 49152-65535');
  return { point, port, versions: u.searchParams.getAll('v') };
}

/** The association point as a node public key. */
function ecdsaKey(point) {
  const b64 = (b) => Buffer.from(b).toString('base64url');
  return crypto.createPublicKey({ key: { kty: 'EC', crv: 'P-256', x: b64(point.subarray(1, 33)), y: b64(point.subarray(33, 65)) }, format: 'jwk' });
}

/** The session key both sides derive: HKDF-SHA256(ECDH secret, salt = association point) → 16 bytes. */
function sessionKey(secret, associationPoint) {
  return Buffer.from(crypto.hkdfSync('sha256', secret, associationPoint, Buffer.alloc(0), 16));
}

const seqBytes = (n) => { const b = Buffer.alloc(4); b.writeUInt32BE(n); return b; };

/** seq || iv || AES-128-GCM(plain, aad = seq) || tag. */
function seal(key, seq, plain, iv = crypto.randomBytes(12)) {
  const aad = seqBytes(seq);
  const c = crypto.createCipheriv('aes-128-gcm', key, iv);
  c.setAAD(aad);
  const body = Buffer.concat([c.update(plain), c.final()]);
  return Buffer.concat([aad, iv, body, c.getAuthTag()]);
}

/** {seq, plain} of a frame; throws when the tag does not verify. */
function open(key, frame) {
  if (frame.length < 32) throw new Error('frame too short');
  const seq = frame.readUInt32BE(0);
  const d = crypto.createDecipheriv('aes-128-gcm', key, frame.subarray(4, 16));
  d.setAAD(frame.subarray(0, 4));
  d.setAuthTag(frame.subarray(frame.length - 16));
  return { seq, plain: Buffer.concat([d.update(frame.subarray(16, frame.length - 16)), d.final()]) };
}

// A wire transaction's signature slot of `key` and its message: {slot, offset, message}.
function slotOf(wire, key) {
  const shortVec = (b, at) => { let v = 0, s = 0, i = at; for (;;) { const x = b[i++]; v |= (x & 0x7f) << s; if (!(x & 0x80)) break; s += 7; } return [v, i]; };
  const [count, start] = shortVec(wire, 0);
  const message = wire.subarray(start + 64 * count);
  const header = message[0] & 0x80 ? 1 : 0;
  const [keyCount, keysAt] = shortVec(message, header + 3);
  for (let i = 0; i < Math.min(keyCount, count); i++) {
    if (Buffer.compare(message.subarray(keysAt + 32 * i, keysAt + 32 * (i + 1)), Buffer.from(key)) === 0) return { slot: i, offset: start + 64 * i, message };
  }
  throw new Error('the transaction does not ask for this account');
}

class RpcFailure extends Error {
  constructor(code, message, data) { super(message); this.code = code; this.data = data; }
}

/**
 * The wallet app. `keypair` {publicKey: Uint8Array(32), secretKey: Uint8Array(64)}; `send(wireBase64)`
 * sends a signed transaction and resolves to its base58 signature (sign_and_send_transactions).
 */
class MwaWalletApp {
  constructor({ keypair, send, mode = 'approve', signs = true, icon = WALLET_ICON }) {
    this.keypair = keypair;
    this.icon = icon;
    this.send = send;
    this.mode = mode;
    this.signs = signs;
    this.requests = []; // what pages asked for, in order ('authorize', 'reauthorize', 'sign_transactions', ...)
    this.tokens = new Map(); // auth_token -> chain
    this.servers = new Set();
  }

  setMode(mode) {
    if (!MODES.includes(mode)) throw new Error(`mode must be one of ${MODES.join(', ')}`);
    this.mode = mode;
  }

  /** Starts the websocket for the link a page opened; resolves to {port} once it listens. */
  async associate(uri) {
    const a = parseAssociation(uri);
    const wss = new WebSocketServer({ noServer: true, handleProtocols: (offered) => (offered.has(PROTOCOLS[0]) ? PROTOCOLS[0] : offered.has(PROTOCOLS[1]) ? PROTOCOLS[1] : false) });
    const listeners = [];
    const stop = () => {
      clearTimeout(timer);
      for (const s of listeners) s.close();
      for (const c of wss.clients) c.terminate();
      wss.close();
      this.servers.delete(stop);
    };
    const timer = setTimeout(stop, LISTEN_MS);
    this.servers.add(stop);
    // Chromium may try ::1 or 127.0.0.1 for "localhost": listen on both loopbacks (the second may be missing).
    for (const host of ['127.0.0.1', '::1']) {
      const server = http.createServer((req, res) => { res.writeHead(426); res.end(); });
      server.on('upgrade', (req, socket, head) => {
        if (new URL(req.url, 'http://localhost').pathname !== '/solana-wallet') return socket.destroy();
        wss.handleUpgrade(req, socket, head, (ws) => { clearTimeout(timer); this.serve(ws, a).finally(stop); });
      });
      try {
        await new Promise((resolve, reject) => { server.once('error', reject); server.listen(a.port, host, resolve); });
        listeners.push(server);
      } catch (e) {
        if (host === '127.0.0.1') { stop(); throw new Error(`port ${a.port}: ${e.message}`); }
      }
    }
    return { port: a.port };
  }

  /** Ends every association still listening or connected. */
  close() { for (const stop of [...this.servers]) stop(); }

  // One connection: HELLO, then requests until the page closes.
  serve(ws, association) {
    return new Promise((resolve) => {
      const binary = ws.protocol === PROTOCOLS[0];
      const write = (bytes) => ws.send(binary ? bytes : bytes.toString('base64'));
      const read = (data) => (binary ? Buffer.from(data) : Buffer.from(data.toString(), 'base64'));
      let key = null;
      let received = 0;
      let sent = 0;
      let chain = null; // the session's authorized chain, or null
      ws.on('close', resolve);
      ws.on('error', () => ws.terminate());
      const helloTimer = setTimeout(() => ws.close(), 10000);
      ws.on('message', async (data) => {
        try {
          const bytes = read(data);
          if (!key) {
            clearTimeout(helloTimer);
            // HELLO_REQ: Qd (65) || the association key's P1363 signature of Qd (64).
            if (bytes.length !== 129) throw new Error('HELLO_REQ is not 129 bytes');
            const qd = bytes.subarray(0, 65);
            if (!crypto.verify('sha256', qd, { key: ecdsaKey(association.point), dsaEncoding: 'ieee-p1363' }, bytes.subarray(65))) throw new Error('HELLO_REQ is not signed by the association key');
            const ecdh = crypto.createECDH('prime256v1');
            const qw = ecdh.generateKeys();
            key = sessionKey(ecdh.computeSecret(qd), association.point);
            const props = association.versions.length ? seal(key, ++sent, Buffer.from(JSON.stringify({ v: 'v1' }))) : Buffer.alloc(0);
            write(Buffer.concat([qw, props]));
            return;
          }
          const frame = open(key, bytes);
          if (frame.seq !== received + 1) throw new Error(`sequence ${frame.seq} after ${received}`);
          received = frame.seq;
          const request = JSON.parse(frame.plain.toString());
          if (this.mode === 'drop') { ws.terminate(); return; }
          let reply;
          try {
            const result = await this.handle(request.method, request.params || {}, chain, (c) => { chain = c; });
            reply = { jsonrpc: '2.0', id: request.id, result };
          } catch (e) {
            reply = { jsonrpc: '2.0', id: request.id, error: { code: e.code ?? -32603, message: e.message, ...(e.data ? { data: e.data } : {}) } };
          }
          const plain = Buffer.from(JSON.stringify(reply));
          if (this.mode === 'second-hello') return write(ecdhPoint());
          if (this.mode === 'bad-sequence') return write(seal(key, (sent += 2), plain));
          const out = seal(key, ++sent, plain);
          if (this.mode === 'bad-tag') out[out.length - 1] ^= 1;
          write(out);
        } catch (e) {
          ws.close(1002, String(e.message).slice(0, 100)); // the page broke the protocol: end the session
        }
      });
    });
  }

  async handle(method, params, chain, authorized) {
    const address = Buffer.from(this.keypair.publicKey).toString('base64');
    const account = { address, label: 'Vantry test account', chains: ['solana:devnet', 'solana:testnet', 'solana:mainnet', 'solana:localnet'] };
    switch (method) {
      case 'get_capabilities':
        this.requests.push(method);
        return { max_transactions_per_request: 1, max_messages_per_request: 1, supported_transaction_versions: ['legacy', 0],
          features: this.signs ? ['solana:signTransactions'] : [] };
      case 'authorize': {
        const token = params.auth_token;
        const wanted = params.chain || 'solana:mainnet';
        if (token !== undefined) {
          this.requests.push('reauthorize');
          if (this.tokens.get(token) !== wanted) throw new RpcFailure(-1, 'this authorization is not known');
        } else {
          this.requests.push('authorize');
          if (this.mode === 'refuse-authorize') throw new RpcFailure(-1, 'The player declined in the wallet app');
        }
        const fresh = crypto.randomBytes(24).toString('base64url');
        if (token !== undefined) this.tokens.delete(token);
        this.tokens.set(fresh, wanted);
        authorized(wanted);
        return this.icon ? { auth_token: fresh, accounts: [account], wallet_icon: this.icon } : { auth_token: fresh, accounts: [account] };
      }
      case 'deauthorize':
        this.requests.push(method);
        this.tokens.delete(params.auth_token);
        authorized(null);
        return {};
      case 'sign_transactions':
      case 'sign_and_send_transactions': {
        this.requests.push(method);
        if (!chain) throw new RpcFailure(-1, 'the session is not authorized');
        if (method === 'sign_transactions' && !this.signs) throw new RpcFailure(-32601, 'sign_transactions is not offered');
        if (this.mode === 'refuse-sign') throw new RpcFailure(-3, 'The player declined to sign in the wallet app');
        const payloads = Array.isArray(params.payloads) ? params.payloads : [];
        if (payloads.length !== 1) throw new RpcFailure(-6, 'one transaction at a time');
        const wire = Buffer.from(payloads[0], 'base64');
        let s;
        try { s = slotOf(wire, this.keypair.publicKey); } catch (e) { throw new RpcFailure(-2, e.message, { valid: [false] }); }
        const message = Buffer.from(s.message);
        if (this.mode === 'wrong-bytes') message[message.length - 1] ^= 0xff;
        const signature = Buffer.from(nacl.sign.detached(message, this.keypair.secretKey));
        if (method === 'sign_transactions') {
          const out = Buffer.from(wire);
          signature.copy(out, s.offset);
          return { signed_payloads: [out.toString('base64')] };
        }
        // A wallet that signed other bytes reports that signature without a transaction the node would take.
        if (this.mode !== 'wrong-bytes') {
          const out = Buffer.from(wire);
          signature.copy(out, s.offset);
          await this.send(out.toString('base64')).catch((e) => { throw new RpcFailure(-4, e.message, { signatures: [null] }); });
        }
        return { signatures: [signature.toString('base64')] };
      }
      default:
        this.requests.push(method);
        throw new RpcFailure(-32601, `no method ${method}`);
    }
  }
}

// A P-256 point that is no frame: what a wallet sending a second HELLO_RSP would send.
const ecdhPoint = () => crypto.createECDH('prime256v1').generateKeys();

module.exports = { MwaWalletApp, MODES, PROTOCOLS, parseAssociation, sessionKey, seal, open, ecdsaKey };
