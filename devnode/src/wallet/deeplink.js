'use strict';
// The wallet side of Phantom's deep-link protocol, for the stand-in wallet app (../../wallet-app).
// Requests arrive as https://phantom.app/ul/v1/<method>?... universal links; answers go back as the
// dapp's redirect_link with query parameters. Payloads and answers are NaCl boxes under the shared key
// box.before(dappPublic, walletSecret) (X25519 then HSalsa20), with a 24-byte nonce; every value is base58.

const nacl = require('tweetnacl');
const bs58 = require('bs58').default;
const { VersionedTransaction } = require('@solana/web3.js');

const METHODS = new Set(['connect', 'disconnect', 'signTransaction', 'signAllTransactions', 'signAndSendTransaction', 'signMessage']);

/** An answer that goes back to the dapp as errorCode / errorMessage. */
class WalletError extends Error {
  constructor(code, message) { super(message); this.code = code; }
}

const REJECTED = () => new WalletError(4001, 'User rejected the request.');
const UNAUTHORIZED = () => new WalletError(4100, 'The requested method and/or account has not been authorized by the user.');

function b58param(params, name, len) {
  const v = params.get(name);
  if (!v) throw new WalletError(-32000, `Missing parameter: ${name}`);
  let bytes;
  try { bytes = bs58.decode(v); } catch (e) { throw new WalletError(-32000, `Invalid parameter: ${name}`); }
  if (len !== undefined && bytes.length !== len) throw new WalletError(-32000, `Invalid parameter: ${name}`);
  return bytes;
}

/** Splits a universal link into {kind: 'browse', target, ref} or {kind: 'v1', method, params}. */
function parseLink(text) {
  let url;
  try { url = new URL(text); } catch (e) { throw new Error(`not a URL: ${text}`); }
  if (url.protocol !== 'https:' || url.host !== 'phantom.app') throw new Error(`not a Phantom universal link: ${text}`);
  const browse = /^\/ul\/browse\/(.+)$/.exec(url.pathname);
  if (browse) return { kind: 'browse', target: decodeURIComponent(browse[1]), ref: url.searchParams.get('ref') };
  const v1 = /^\/ul\/v1\/([A-Za-z]+)$/.exec(url.pathname);
  if (!v1 || !METHODS.has(v1[1])) throw new Error(`unknown deep-link method: ${url.pathname}`);
  return { kind: 'v1', method: v1[1], params: url.searchParams };
}

/** Seals `obj` as JSON for the dapp: {nonce, data}, both base58. `nonce` may be given for known answers. */
function seal(obj, shared, nonce = nacl.randomBytes(24)) {
  const box = nacl.box.after(Buffer.from(JSON.stringify(obj)), nonce, shared);
  return { nonce: bs58.encode(nonce), data: bs58.encode(box) };
}

/** Opens the dapp's payload; a payload that does not decrypt or parse is -32603. */
function open(payloadB58, nonceB58, shared) {
  let plain = null;
  try { plain = nacl.box.open.after(bs58.decode(payloadB58), bs58.decode(nonceB58), shared); } catch (e) { plain = null; }
  if (!plain) throw new WalletError(-32603, 'Unable to decrypt the request payload.');
  try { return JSON.parse(Buffer.from(plain).toString()); } catch (e) { throw new WalletError(-32603, 'The decrypted payload is not JSON.'); }
}

/** Appends query parameters to a redirect link (which may already carry some). */
function withParams(link, params) {
  const q = new URLSearchParams(params).toString();
  if (!q) return link;
  return link + (link.includes('?') ? '&' : '?') + q;
}

/**
 * The wallet: an ed25519 keypair (the user's account) and an x25519 keypair for the deep links, plus
 * the sessions it revoked. `state` is {x25519Secret (Uint8Array 32), revoked: [session...]}.
 */
class DeepLinkWallet {
  constructor(keypair, state, { reject = false, wrongBytes = false, send = null, now = () => Date.now() } = {}) {
    this.keypair = keypair;
    this.state = state;
    this.box = nacl.box.keyPair.fromSecretKey(Uint8Array.from(state.x25519Secret));
    this.reject = reject;
    this.wrongBytes = wrongBytes; // sign other bytes than the transaction's message (a forged or confused wallet)
    this.send = send; // async (signedTxBytes, sendOptions) -> signature, for signAndSendTransaction
    this.now = now;
  }

  shared(dappPublic) { return nacl.box.before(dappPublic, this.box.secretKey); }

  /** A session token: base58 of signature(64) followed by the JSON it signs. */
  makeSession(appUrl, cluster) {
    const json = Buffer.from(JSON.stringify({ app_url: appUrl, timestamp: Math.floor(this.now() / 1000), chain: 'solana', cluster }));
    return bs58.encode(Buffer.concat([Buffer.from(nacl.sign.detached(json, this.keypair.secretKey)), json]));
  }

  checkSession(session) {
    if (typeof session !== 'string') throw UNAUTHORIZED();
    let raw;
    try { raw = Buffer.from(bs58.decode(session)); } catch (e) { throw UNAUTHORIZED(); }
    if (raw.length <= 64 || !nacl.sign.detached.verify(raw.subarray(64), raw.subarray(0, 64), this.keypair.publicKey.toBytes())) throw UNAUTHORIZED();
    if (this.state.revoked.includes(session)) throw UNAUTHORIZED();
  }

  signWire(b58tx) {
    let tx;
    try { tx = VersionedTransaction.deserialize(bs58.decode(b58tx)); } catch (e) { throw new WalletError(-32000, 'Invalid transaction.'); }
    const signers = tx.message.staticAccountKeys.slice(0, tx.message.header.numRequiredSignatures);
    if (!signers.some((k) => k.equals(this.keypair.publicKey))) throw new WalletError(-32000, 'The transaction does not need this account\'s signature.');
    tx.sign([this.keypair]);
    if (this.wrongBytes) {
      const other = Buffer.from(tx.message.serialize());
      other[other.length - 1] ^= 1;
      const slot = signers.findIndex((k) => k.equals(this.keypair.publicKey));
      tx.signatures[slot] = nacl.sign.detached(other, this.keypair.secretKey);
    }
    return Buffer.from(tx.serialize());
  }

  /**
   * Answers one parsed v1 request; returns the redirect URL (or null when the request carries no
   * redirect_link, which leaves nothing to deliver).
   */
  async answer(method, params) {
    const redirect = params.get('redirect_link');
    if (!redirect) throw new Error('the request has no redirect_link');
    try {
      const body = await this.handle(method, params);
      return withParams(redirect, body);
    } catch (e) {
      if (!(e instanceof WalletError)) throw e;
      return withParams(redirect, { errorCode: String(e.code), errorMessage: e.message });
    }
  }

  async handle(method, params) {
    if (this.reject) throw REJECTED();
    const dapp = b58param(params, 'dapp_encryption_public_key', 32);
    const shared = this.shared(dapp);
    if (method === 'connect') {
      const cluster = params.get('cluster') || 'mainnet-beta';
      const session = this.makeSession(params.get('app_url') || '', cluster);
      return { phantom_encryption_public_key: bs58.encode(this.box.publicKey), ...seal({ public_key: this.keypair.publicKey.toBase58(), session }, shared) };
    }
    if (!params.get('nonce') || !params.get('payload')) throw new WalletError(-32000, 'Missing parameter: nonce or payload');
    const req = open(params.get('payload'), params.get('nonce'), shared);
    this.checkSession(req.session);
    switch (method) {
      case 'disconnect':
        this.state.revoked.push(req.session);
        return {};
      case 'signTransaction':
        return seal({ transaction: bs58.encode(this.signWire(req.transaction)) }, shared);
      case 'signAllTransactions':
        if (!Array.isArray(req.transactions)) throw new WalletError(-32000, 'transactions must be a list');
        return seal({ transactions: req.transactions.map((t) => bs58.encode(this.signWire(t))) }, shared);
      case 'signAndSendTransaction': {
        const signed = this.signWire(req.transaction);
        if (!this.send) throw new WalletError(-32603, 'No RPC node to send to.');
        const signature = await this.send(signed, req.sendOptions || {});
        return seal({ signature }, shared);
      }
      case 'signMessage': {
        let msg;
        try { msg = bs58.decode(req.message); } catch (e) { throw new WalletError(-32000, 'Invalid message.'); }
        return seal({ signature: bs58.encode(nacl.sign.detached(msg, this.keypair.secretKey)) }, shared);
      }
      default:
        throw new WalletError(-32601, 'Method not found');
    }
  }
}

/**
 * The wallet app as a web page meets it, for the page tests: the universal link the page navigated to
 * reaches the node as GET /phantom/ul/v1/<method>?... (the test rewrites https://phantom.app/ to it), and the
 * answer goes back by redirecting the page to its redirect_link (HTTP 302), as the app does by opening that
 * link. It signs with `keypair` (the test wallet's first account); its deep-link key lives for the node's
 * life. Modes: approve, reject (4001, the user said no), wrong-bytes (signs other bytes than the message).
 */
class DeepLinkRedirects {
  constructor(keypair, { send = null } = {}) {
    this.wallet = new DeepLinkWallet(keypair, { x25519Secret: nacl.box.keyPair().secretKey, revoked: [] }, { send });
    this.mode = 'approve';
    this.requests = [];
  }

  setMode(mode) {
    if (!['approve', 'reject', 'wrong-bytes'].includes(mode)) throw new Error(`unknown mode ${mode}`);
    this.mode = mode;
    this.wallet.reject = mode === 'reject';
    this.wallet.wrongBytes = mode === 'wrong-bytes';
  }

  /** The answer to the link at `path` (/phantom/ul/v1/<method>) and `search`: {status, location?, error?}. */
  async answer(path, search) {
    let link;
    try { link = parseLink(`https://phantom.app${path.slice('/phantom'.length)}${search}`); } catch (e) { return { status: 404, error: e.message }; }
    if (link.kind !== 'v1') return { status: 404, error: 'only v1 methods answer by redirect' };
    const redirect = link.params.get('redirect_link') || '';
    // Only web addresses: a page is sent back to a page, never to a script or another scheme.
    let target;
    try { target = new URL(redirect); } catch (e) { target = null; }
    if (!target || (target.protocol !== 'http:' && target.protocol !== 'https:')) return { status: 400, error: 'redirect_link is not an http(s) address' };
    this.requests.push(link.method);
    return { status: 302, location: await this.wallet.answer(link.method, link.params) };
  }
}

module.exports = { DeepLinkWallet, DeepLinkRedirects, WalletError, parseLink, seal, open, withParams };
