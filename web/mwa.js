// The Mobile Wallet Adapter road (2.0, local association): a wallet app on the same Android phone, reached
// by opening a solana-wallet: link and talking to the websocket the wallet app then serves on localhost.
//
// One association per wallet request: the page makes an association key pair (P-256 ECDSA), opens
// solana-wallet:/v1/associate/local?association=<token>&port=<port>&v=v1, connects to
// ws://localhost:<port>/solana-wallet, proves the association key in HELLO_REQ and agrees on an AES-128-GCM
// key (P-256 ECDH, HKDF-SHA256 salted with the association point). Every later frame is
// seq(4, big-endian) || iv(12) || ciphertext || tag(16) with seq as associated data; each side counts its
// own sends from 1 and a frame out of order ends the session. Inside: JSON-RPC 2.0 (get_capabilities,
// authorize, sign_transactions, sign_and_send_transactions, deauthorize). The session closes after its
// request, which sends the wallet app back to the browser.
//
// Only the browser's WebCrypto does the cryptography; no key leaves it (the private keys are made
// non-extractable) and none is stored. What survives a reload (localStorage) is the wallet's auth_token,
// the account's public key and what the wallet said it can do, so a reload reconnects without the wallet
// and the next request reauthorizes silently. Nothing here logs the token.
//
// The page's browser opens the link only during a user gesture: a request that comes without one shows a
// button of the page's own whose tap opens the wallet app.
//
// Loaded in front of the generated script after wallets.js, and by node for the protocol tests
// (module.exports), where `WebSocket` and the opener are given.
(function (root) {
  'use strict';
  const PROTOCOLS = ['com.solana.mobilewalletadapter.v1', 'com.solana.mobilewalletadapter.v1.base64'];
  const VERSION = 'v1';
  const FIRST_PORT = 61000;  // the lowest association port this page picks
  const ERROR_AUTHORIZATION_FAILED = -1;
  const ERROR_NOT_SIGNED = -3;
  const ERROR_NOT_SUBMITTED = -4;
  const CONNECT_MS = 30000; // how long the wallet app may take to start its websocket
  const HELLO_MS = 10000; // HELLO_RSP after HELLO_REQ
  // A whole session, from the link opened to its last reply, and the sheet waiting for a tap: both end
  // before the game gives up on the wallet (two minutes), so a next request finds this side idle.
  const SESSION_MS = 110000;
  const SHEET_MS = 100000;
  const MAX_FRAME = 1 << 20; // bytes; replies are a few transactions at most
  const subtle = () => {
    const s = root.crypto && root.crypto.subtle;
    if (!s) throw new Error('this page has no WebCrypto (it needs https)');
    return s;
  };

  class MwaError extends Error {
    constructor(message, code) { super(message); this.code = code; }
  }

  // ---- bytes ----
  const toB64 = (bytes) => { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); };
  function fromB64(text) {
    if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 === 1) throw new MwaError('not base64');
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }
  // The association token: base64url with the padding written as '.', as the reference client writes it.
  const toB64Url = (bytes) => toB64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=/g, '.');
  function concat(...parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }
  const seqBytes = (n) => new Uint8Array([(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255]);
  const random = (n) => root.crypto.getRandomValues(new Uint8Array(n));
  const bytesOf = (v) => (v instanceof Uint8Array ? v : new Uint8Array(v));

  // ---- the handshake ----
  /** A fresh association key pair: {keys, point (65 bytes, X9.62 uncompressed), token}. */
  async function associationKeys() {
    const keys = await subtle().generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign']);
    const point = new Uint8Array(await subtle().exportKey('raw', keys.publicKey));
    return { keys, point, token: toB64Url(point) };
  }

  /** The link that starts the wallet app; `base` a wallet's own https prefix, else the solana-wallet: scheme. */
  function associationUri(token, port, base) {
    const query = `association=${encodeURIComponent(token)}&port=${port}&v=${VERSION}`;
    if (base) return `${base.replace(/\/+$/, '')}/v1/associate/local?${query}`;
    return `solana-wallet:/v1/associate/local?${query}`;
  }

  /** HELLO_REQ: a fresh ECDH point Qd and the association key's ECDSA-SHA256 signature of it (P1363). */
  async function helloRequest(association) {
    const ecdh = await subtle().generateKey({ name: 'ECDH', namedCurve: 'P-256' }, false, ['deriveBits']);
    const qd = new Uint8Array(await subtle().exportKey('raw', ecdh.publicKey));
    const sa = new Uint8Array(await subtle().sign({ name: 'ECDSA', hash: 'SHA-256' }, association.keys.privateKey, qd));
    return { ecdh, message: concat(qd, sa) };
  }

  /** The session's AES-128-GCM key: HKDF-SHA256(ikm = ECDH(ours, Qw), salt = Qa, no info, 16 bytes). */
  async function sessionKey(ecdhPrivate, qw, qa) {
    if (!(qw instanceof Uint8Array) || qw.length !== 65 || qw[0] !== 4) throw new MwaError('the wallet app\'s key is not a P-256 point');
    let theirs;
    try {
      theirs = await subtle().importKey('raw', qw, { name: 'ECDH', namedCurve: 'P-256' }, false, []);
    } catch (e) {
      throw new MwaError('the wallet app\'s key is not a P-256 point');
    }
    const secret = await subtle().deriveBits({ name: 'ECDH', public: theirs }, ecdhPrivate, 256);
    const ikm = await subtle().importKey('raw', secret, 'HKDF', false, ['deriveKey']);
    return subtle().deriveKey({ name: 'HKDF', hash: 'SHA-256', salt: qa, info: new Uint8Array(0) }, ikm,
      { name: 'AES-GCM', length: 128 }, false, ['encrypt', 'decrypt']);
  }

  /** Seals and opens the session's frames; each direction counts from 1 and must not skip or repeat. */
  class FrameCipher {
    constructor(key) { this.key = key; this.sent = 0; this.received = 0; }
    async seal(plain) {
      const seq = seqBytes(++this.sent);
      const iv = random(12);
      const sealed = new Uint8Array(await subtle().encrypt({ name: 'AES-GCM', iv, additionalData: seq, tagLength: 128 }, this.key, plain));
      return concat(seq, iv, sealed);
    }
    async open(frame) {
      if (!(frame instanceof Uint8Array) || frame.length < 4 + 12 + 16) throw new MwaError('a frame from the wallet app is too short');
      const seq = frame.subarray(0, 4);
      const n = ((seq[0] << 24) | (seq[1] << 16) | (seq[2] << 8) | seq[3]) >>> 0;
      if (n !== this.received + 1) throw new MwaError(`a frame from the wallet app is out of order (${n} after ${this.received})`);
      let plain;
      try {
        plain = await subtle().decrypt({ name: 'AES-GCM', iv: frame.subarray(4, 16), additionalData: seq, tagLength: 128 }, this.key, frame.subarray(16));
      } catch (e) {
        throw new MwaError('a frame from the wallet app does not decrypt');
      }
      this.received = n;
      return new Uint8Array(plain);
    }
  }

  // ---- the websocket ----
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  /** One try at the wallet app's websocket: resolves to an open socket, or null when nothing listens yet. */
  function tryConnect(WebSocketImpl, port) {
    return new Promise((resolve) => {
      let ws;
      try { ws = new WebSocketImpl(`ws://localhost:${port}/solana-wallet`, PROTOCOLS); } catch (e) { resolve(null); return; }
      ws.binaryType = 'arraybuffer';
      const done = (value) => { ws.onopen = ws.onerror = ws.onclose = null; resolve(value); };
      ws.onopen = () => done(ws);
      ws.onerror = () => done(null);
      ws.onclose = () => done(null);
    });
  }

  /**
   * An open session with the wallet app. Requests go one at a time; a reply is matched to its request by
   * id, and anything else (a reply to no request, a second HELLO, a frame out of order or that does not
   * decrypt, a reply too late) ends the session with the reason.
   */
  class Session {
    constructor(ws, cipher, binary, deadline) {
      this.deadline = deadline; // Date.now() by which the session ends, answered or not
      this.ws = ws;
      this.cipher = cipher;
      this.binary = binary;
      this.nextId = 1;
      this.waiting = null; // {id, resolve, reject, timer}
      this.ended = null; // why the session ended
      this.queue = Promise.resolve(); // frames are opened in arrival order
      ws.onmessage = (e) => { this.queue = this.queue.then(() => this.received(e.data)); };
      ws.onclose = () => this.end('the wallet app closed the connection');
      ws.onerror = () => this.end('the connection to the wallet app failed');
    }

    /** Opens the link and the websocket, and runs the handshake; resolves to a Session. */
    static async open({ open, WebSocket: WebSocketImpl, base, port, connectMs } = {}) {
      const association = await associationKeys();
      const r = random(2);
      // From the protocol's 49152-65535, above the ephemeral range Linux and Android give outgoing
      // connections (32768-60999): a port one of them holds would keep the wallet app from listening.
      const chosenPort = port || FIRST_PORT + (((r[0] << 8) | r[1]) % (65536 - FIRST_PORT));
      await open(associationUri(association.token, chosenPort, base));
      const sessionEnd = Date.now() + SESSION_MS;
      const deadline = Date.now() + (connectMs || CONNECT_MS);
      let ws = null;
      for (let delay = 150; !ws; delay = Math.min(1000, delay * 1.5)) {
        ws = await tryConnect(WebSocketImpl, chosenPort);
        if (!ws && Date.now() + delay > deadline) throw new MwaError('no wallet app answered (is one installed?)');
        if (!ws) await sleep(delay);
      }
      if (!PROTOCOLS.includes(ws.protocol)) {
        ws.close();
        throw new MwaError('the wallet app speaks no protocol this game knows');
      }
      const binary = ws.protocol === PROTOCOLS[0];
      try {
        return await Session.handshake(ws, association, binary, sessionEnd);
      } catch (e) {
        ws.close();
        throw e;
      }
    }

    static handshake(ws, association, binary, sessionEnd) {
      return new Promise((resolve, reject) => {
        let ecdh = null;
        const fail = (why) => { clearTimeout(timer); ws.onmessage = ws.onclose = ws.onerror = null; reject(new MwaError(why)); };
        const timer = setTimeout(() => fail('the wallet app did not answer the greeting'), HELLO_MS);
        ws.onclose = () => fail('the wallet app closed the connection');
        ws.onerror = () => fail('the connection to the wallet app failed');
        ws.onmessage = async (e) => {
          ws.onmessage = () => fail('the wallet app greeted twice');
          try {
            const rsp = decodeFrame(e.data, binary);
            if (!ecdh) throw new MwaError('the wallet app spoke first');
            const cipher = new FrameCipher(await sessionKey(ecdh.privateKey, rsp.subarray(0, 65), association.point));
            if (rsp.length > 65) {
              // Session properties, the wallet's frame 1 (absent for a wallet of the older protocol).
              const props = JSON.parse(new TextDecoder().decode(await cipher.open(rsp.subarray(65))));
              if (!props || props.v !== VERSION) throw new MwaError('the wallet app speaks another protocol version');
            }
            clearTimeout(timer);
            resolve(new Session(ws, cipher, binary, sessionEnd));
          } catch (err) {
            fail(err instanceof MwaError ? err.message : 'the wallet app\'s greeting is malformed');
          }
        };
        helloRequest(association).then((hello) => {
          ecdh = hello.ecdh;
          sendFrame(ws, hello.message, binary);
        }, (err) => fail(err.message));
      });
    }

    /** One JSON-RPC call: resolves to its result, rejects with the wallet's error (its code kept). */
    request(method, params = {}) {
      if (this.ended) return Promise.reject(new MwaError(this.ended));
      if (this.waiting) return Promise.reject(new MwaError('a request to the wallet app is still open'));
      const id = this.nextId++;
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => this.end('the wallet app did not answer in time'), Math.max(0, this.deadline - Date.now()));
        this.waiting = { id, resolve, reject, timer };
        const text = new TextEncoder().encode(JSON.stringify({ jsonrpc: '2.0', id, method, params }));
        this.cipher.seal(text).then((frame) => { if (!this.ended) sendFrame(this.ws, frame, this.binary); }, (e) => this.end(e.message));
      });
    }

    async received(data) {
      if (this.ended) return;
      let reply;
      try {
        const plain = await this.cipher.open(decodeFrame(data, this.binary));
        reply = JSON.parse(new TextDecoder().decode(plain));
      } catch (e) {
        this.end(e instanceof MwaError ? e.message : 'a reply from the wallet app is malformed');
        return;
      }
      const w = this.waiting;
      if (!reply || typeof reply !== 'object' || reply.jsonrpc !== '2.0' || !w || reply.id !== w.id) {
        this.end('the wallet app answered a request this game did not make');
        return;
      }
      this.waiting = null;
      clearTimeout(w.timer);
      if (reply.error && typeof reply.error === 'object') {
        w.reject(new MwaError(String(reply.error.message || 'the wallet app refused').slice(0, 200), Number(reply.error.code)));
      } else if ('result' in reply && reply.result && typeof reply.result === 'object') {
        w.resolve(reply.result);
      } else {
        this.end('a reply from the wallet app is malformed');
      }
    }

    /** Ends the session (idempotent); a request still open fails with `why`. */
    end(why = 'the session ended') {
      if (this.ended) return;
      this.ended = why;
      const w = this.waiting;
      this.waiting = null;
      if (w) { clearTimeout(w.timer); w.reject(new MwaError(why)); }
      this.ws.onmessage = this.ws.onclose = this.ws.onerror = null;
      try { this.ws.close(); } catch (e) { /* already closed */ }
    }
  }

  function decodeFrame(data, binary) {
    let bytes;
    if (binary) {
      if (typeof data === 'string') throw new MwaError('the wallet app sent text on a binary connection');
      bytes = bytesOf(data);
    } else {
      if (typeof data !== 'string') throw new MwaError('the wallet app sent binary on a text connection');
      if (data.length > (MAX_FRAME / 3) * 4 + 4) throw new MwaError('a frame from the wallet app is too large');
      bytes = fromB64(data);
    }
    if (bytes.length > MAX_FRAME) throw new MwaError('a frame from the wallet app is too large');
    return bytes;
  }
  const sendFrame = (ws, bytes, binary) => ws.send(binary ? bytes : toB64(bytes));

  // ---- the wallet behind the game's bridge ----
  const STORE_KEY = 'vantry.mwa'; // {authToken, account (base64 public key), chain, signs, walletUriBase, walletName, walletIcon}

  // The button's icon until a wallet app has named its own: a phone with a link arrow, drawn here.
  const ROAD_ICON = 'data:image/svg+xml;base64,' + btoa(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 96"><rect x="24" y="6" width="48" height="84" rx="10" fill="#1b1633"/>' +
    '<rect x="30" y="16" width="36" height="58" rx="4" fill="#5fd49a"/><circle cx="48" cy="82" r="3.5" fill="#5fd49a"/>' +
    '<path d="M38 45h20M51 37l8 8-8 8" stroke="#1b1633" stroke-width="6" fill="none" stroke-linecap="round" stroke-linejoin="round"/></svg>');
  // A wallet app's icon (authorize's wallet_icon, else its account's icon) is kept only as what the game
  // draws: a base64 image data URL of at most 64 KiB decoded (the game checks and decodes it again).
  const ICON_URL = /^data:image\/(png|webp|gif|jpeg|svg\+xml);base64,[A-Za-z0-9+/]+={0,2}$/;
  const ICON_CHARS = Math.ceil(65536 / 3) * 4 + 40;
  const iconUrl = (v) => (typeof v === 'string' && v.length <= ICON_CHARS && ICON_URL.test(v) ? v : null);

  /**
   * The wallet app as the game's bridge sees it: connect / reconnect yield the account's 32-byte key,
   * signTransaction the wire transaction the wallet returns, signAndSendTransaction the 64-byte signature
   * it reports. It checks shapes only; the game checks every byte.
   */
  class MwaWallet {
    constructor({ open, WebSocket: WebSocketImpl, storage, identity, gesture, connectMs } = {}) {
      this.open = open;
      this.WebSocket = WebSocketImpl;
      this.storage = storage || null;
      this.identity = identity || { name: 'Vantry' };
      this.gesture = gesture || ((start) => start()); // runs `start` inside a user gesture
      this.connectMs = connectMs;
      this.name = 'Mobile Wallet Adapter';
      this.busy = false;
    }

    remembered() {
      try {
        const v = this.storage && JSON.parse(this.storage.getItem(STORE_KEY) || 'null');
        return v && typeof v.authToken === 'string' && typeof v.account === 'string' ? v : null;
      } catch (e) { return null; }
    }
    remember(v) { if (this.storage) { if (v) this.storage.setItem(STORE_KEY, JSON.stringify(v)); else this.storage.removeItem(STORE_KEY); } }

    /** The button's icon: the wallet app's own once it has named one, else the road's. */
    icon() { const r = this.remembered(); return (r && iconUrl(r.walletIcon)) || ROAD_ICON; }

    /** Whether the wallet signs without sending (its sign_transactions), as it said last time. */
    signsWithoutSending() { const r = this.remembered(); return Boolean(r && r.signs); }

    // One association, with `work(session)` inside it; the session always ends.
    async session(work) {
      if (this.busy) throw new MwaError('the wallet app is still answering an earlier request');
      this.busy = true;
      try {
        const base = (this.remembered() || {}).walletUriBase;
        const session = await this.gesture(() => Session.open({ open: this.open, WebSocket: this.WebSocket, base, connectMs: this.connectMs }));
        try { return await work(session); } finally { session.end('done'); }
      } finally {
        this.busy = false;
      }
    }

    // authorize, with the remembered token where it is for this chain; a token the wallet no longer takes
    // is dropped and, when `fresh` is allowed, a new authorization asked for in the same session.
    async authorize(session, chain, { fresh }) {
      const known = this.remembered();
      const token = known && known.chain === chain ? known.authToken : undefined;
      const capabilities = await session.request('get_capabilities', {});
      const features = Array.isArray(capabilities.features) ? capabilities.features : [];
      let result;
      try {
        const params = { identity: this.identity, chain };
        if (token) params.auth_token = token;
        result = await session.request('authorize', params);
      } catch (e) {
        if (!(token && e.code === ERROR_AUTHORIZATION_FAILED)) throw refusal(e);
        this.remember(null);
        if (!fresh) throw new MwaError('the wallet app no longer knows this game; log in again');
        result = await session.request('authorize', { identity: this.identity, chain }).catch((err) => { throw refusal(err); });
      }
      if (typeof result.auth_token !== 'string' || !result.auth_token || result.auth_token.length > 4096) throw new MwaError('its authorization has no token');
      const accounts = Array.isArray(result.accounts) ? result.accounts : [];
      const account = accounts.find((a) => a && typeof a.address === 'string' && (!Array.isArray(a.chains) || a.chains.includes(chain)));
      if (!account) throw new MwaError('it names no account');
      let key;
      try { key = fromB64(account.address); } catch (e) { throw new MwaError('its account is not base64'); }
      let walletUriBase = null;
      if (typeof result.wallet_uri_base === 'string') {
        // Only an https prefix may replace the solana-wallet: scheme.
        try { if (new URL(result.wallet_uri_base).protocol === 'https:') walletUriBase = result.wallet_uri_base; } catch (e) { /* ignored */ }
      }
      const stored = {
        authToken: result.auth_token, account: toB64(key), chain,
        signs: features.includes('solana:signTransactions'), walletUriBase,
        walletName: typeof account.label === 'string' ? account.label.slice(0, 64) : null,
        // A reauthorization that names no icon keeps the one the wallet app named before.
        walletIcon: iconUrl(result.wallet_icon) || iconUrl(account.icon) || (known && known.walletIcon) || null,
      };
      const iconBefore = this.icon();
      this.remember(stored);
      if (this.icon() !== iconBefore && this.onIcon) this.onIcon();
      return { key, stored };
    }

    async connect(chain) { return this.session(async (s) => (await this.authorize(s, chain, { fresh: true })).key); }

    /** Without the wallet app: the remembered account for `chain`, else no account (empty). */
    reconnect(chain) {
      const r = this.remembered();
      return r && r.chain === chain ? fromB64(r.account) : new Uint8Array(0);
    }

    // Reauthorizes silently and checks the wallet still speaks for the connected account.
    async reauthorized(session, chain) {
      const before = this.remembered();
      const { key, stored } = await this.authorize(session, chain, { fresh: false });
      if (!before || before.account !== stored.account) throw new MwaError('the wallet app now names another account');
      return { key, stored };
    }

    // A signing request needs the authorization login made (or a reload kept): without it the wallet
    // app is not even opened.
    loggedIn(chain) {
      const r = this.remembered();
      if (!r || r.chain !== chain) throw new MwaError('no wallet app account is logged in; log in again');
    }

    async signTransaction(wire, chain) {
      this.loggedIn(chain);
      return this.session(async (s) => {
        const { stored } = await this.reauthorized(s, chain);
        if (!stored.signs) throw new MwaError('the wallet app no longer signs without sending; try again');
        const out = await s.request('sign_transactions', { payloads: [toB64(wire)] }).catch((e) => { throw refusal(e); });
        const list = out.signed_payloads;
        if (!Array.isArray(list) || list.length !== 1) throw new MwaError('its reply is not one signed transaction');
        try { return fromB64(list[0]); } catch (e) { throw new MwaError('its signed transaction is not base64'); }
      });
    }

    async signAndSendTransaction(wire, chain) {
      this.loggedIn(chain);
      return this.session(async (s) => {
        await this.reauthorized(s, chain);
        const out = await s.request('sign_and_send_transactions', { payloads: [toB64(wire)] }).catch((e) => { throw refusal(e); });
        const list = out.signatures;
        if (!Array.isArray(list) || list.length !== 1) throw new MwaError('its reply is not one signature');
        let signature;
        try { signature = fromB64(list[0]); } catch (e) { throw new MwaError('its signature is not base64'); }
        if (signature.length !== 64) throw new MwaError('its signature is not 64 bytes');
        return signature;
      });
    }

    /** Forgets the authorization; tells the wallet app too when `tell` (a session needs a gesture). */
    async disconnect(tell) {
      const r = this.remembered();
      this.remember(null);
      if (!r || !tell) return new Uint8Array(0);
      await this.session((s) => s.request('deauthorize', { auth_token: r.authToken })).catch(() => {});
      return new Uint8Array(0);
    }
  }

  // The wallet's own errors as the player reads them.
  function refusal(e) {
    if (e.code === ERROR_AUTHORIZATION_FAILED) return new MwaError('the wallet app did not authorize this game', e.code);
    if (e.code === ERROR_NOT_SIGNED) return new MwaError('the wallet app did not sign', e.code);
    if (e.code === ERROR_NOT_SUBMITTED) return new MwaError('the wallet app could not send the transaction', e.code);
    return e;
  }

  // ---- the page ----
  // Offered where a wallet app can answer: Android's own browsers (not an app's web view, whose links do
  // not reach other apps) with WebCrypto. ?mwa=1 offers it anywhere (tests), ?mwa=0 nowhere.
  function offeredHere() {
    const flag = new URLSearchParams(location.search).get('mwa');
    if (flag === '0' || !(root.crypto && root.crypto.subtle)) return false;
    if (flag === '1') return true;
    const ua = navigator.userAgent || '';
    return /Android/i.test(ua) && !/; wv\)/.test(ua) && root.isSecureContext === true;
  }

  // Runs `start` at once inside a user gesture; without one (the request came after the tap's activation
  // ran out), first shows a sheet whose button the player taps to open the wallet app.
  function withGesture(start) {
    const activation = navigator.userActivation;
    if (!activation || activation.isActive) return start();
    return new Promise((resolve, reject) => {
      const sheet = document.createElement('div');
      sheet.id = 'vantry-mwa';
      sheet.setAttribute('role', 'dialog');
      sheet.style.cssText = 'position:fixed;left:0;right:0;bottom:0;padding:20px 16px calc(20px + env(safe-area-inset-bottom));' +
        'background:#1c2833;color:#f3e6c4;font:17px/1.4 sans-serif;text-align:center;z-index:10;box-shadow:0 -4px 16px #0008';
      const line = document.createElement('div');
      line.textContent = 'Your wallet app is needed to go on.';
      line.style.marginBottom = '14px';
      const button = (id, text, primary) => {
        const b = document.createElement('button');
        b.id = id;
        b.textContent = text;
        b.style.cssText = `margin:0 6px;padding:12px 20px;border:0;border-radius:10px;font:inherit;${primary ? 'background:#f3b43c;color:#101820' : 'background:#33485a;color:#f3e6c4'}`;
        return b;
      };
      const go = button('vantry-mwa-open', 'Open wallet app', true);
      const cancel = button('vantry-mwa-cancel', 'Cancel', false);
      const notOpened = () => { clearTimeout(timer); sheet.remove(); reject(new MwaError('the wallet app was not opened')); };
      const timer = setTimeout(notOpened, SHEET_MS);
      go.onclick = () => { clearTimeout(timer); sheet.remove(); start().then(resolve, reject); };
      cancel.onclick = notOpened;
      sheet.append(line, go, cancel);
      document.body.append(sheet);
    });
  }

  function pageStorage() {
    try { const s = root.localStorage; s.getItem('vantry.mwa'); return s; } catch (e) { return null; }
  }

  function addToPage() {
    if (!Module.vantryWallets || typeof Module.vantryWallets.add !== 'function' || !offeredHere()) return;
    // Tests hand the link to the stand-in wallet app instead of the browser (window.vantryOpenWalletLink).
    const open = (uri) => (typeof root.vantryOpenWalletLink === 'function' ? root.vantryOpenWalletLink(uri) : root.location.assign(uri));
    const wallet = new MwaWallet({
      open, WebSocket: root.WebSocket, storage: pageStorage(), gesture: withGesture,
      identity: { name: 'Vantry', uri: new URL('.', location.href).href },
    });
    const road = {
      name: wallet.name,
      get icon() { return wallet.icon(); },
      get signs() { return wallet.signsWithoutSending(); },
      connect: async (chain, silent) => (silent ? wallet.reconnect(chain) : wallet.connect(chain)),
      signTransaction: (wire, chain) => wallet.signTransaction(wire, chain),
      signAndSendTransaction: (wire, chain) => wallet.signAndSendTransaction(wire, chain),
      // Logging out forgets the authorization; the wallet app hears of it only inside a tap.
      disconnect: () => wallet.disconnect(Boolean(navigator.userActivation && navigator.userActivation.isActive)),
    };
    Module.vantryWallets.add(road);
    wallet.onIcon = () => Module.vantryWallets.iconChanged(road);
  }
  if (typeof window !== 'undefined' && typeof Module !== 'undefined') addToPage();

  const api = { PROTOCOLS, VERSION, ROAD_ICON, MwaError, associationKeys, associationUri, helloRequest, sessionKey, FrameCipher, Session, MwaWallet, toB64, fromB64, toB64Url };
  if (typeof module === 'object' && module.exports) module.exports = api;
  root.vantryMwa = api;
})(typeof window !== 'undefined' ? window : globalThis);
