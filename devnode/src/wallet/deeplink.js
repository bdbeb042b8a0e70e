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
  constructor(keypair, state, { reject = false, send = null, now = () => Date.now() } = {}) {
    this.keypair = keypair;
    this.state = state;
    this.box = nacl.box.keyPair.fromSecretKey(Uint8Array.from(state.x25519Secret));
    this.reject = reject;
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

module.exports = { DeepLinkWallet, WalletError, parseLink, seal, open, withParams };
