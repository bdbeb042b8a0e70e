'use strict';
// The page's Mobile Wallet Adapter bridge (web/mwa.js, WebCrypto) against node's own crypto: the HELLO_REQ
// signature, the session key (ECDH + HKDF-SHA256 salted with the association point) and the AES-128-GCM
// frames with their sequence numbers, each checked by an independent implementation; then whole sessions
// over a real loopback websocket with the dev node's stand-in wallet app in each of its modes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const nacl = require('../../devnode/node_modules/tweetnacl');
const WebSocket = require('ws');
const mwa = require('../../web/mwa.js');
const { MwaWalletApp, sessionKey, seal, open, ecdsaKey } = require('../../devnode/src/wallet/mwa.js');

const chain = 'solana:localnet';

test('the handshake and the frames agree with node:crypto; the bridge refuses bad tags, skipped or repeated numbers and bad points', async () => {
  const association = await mwa.associationKeys();
  assert.equal(association.point.length, 65);
  assert.equal(association.point[0], 4);
  assert.deepEqual(Buffer.from(association.token.replace(/\./g, '='), 'base64url'), Buffer.from(association.point));
  assert.match(mwa.associationUri(association.token, 50000), /^solana-wallet:\/v1\/associate\/local\?association=[A-Za-z0-9_.-]+&port=50000&v=v1$/);

  const hello = await mwa.helloRequest(association);
  assert.equal(hello.message.length, 129);
  const qd = Buffer.from(hello.message.subarray(0, 65));
  const sa = Buffer.from(hello.message.subarray(65));
  assert.equal(crypto.verify('sha256', qd, { key: ecdsaKey(Buffer.from(association.point)), dsaEncoding: 'ieee-p1363' }, sa), true, 'Sa is the association key\'s P1363 signature of Qd');
  const other = await mwa.associationKeys();
  assert.equal(crypto.verify('sha256', qd, { key: ecdsaKey(Buffer.from(other.point)), dsaEncoding: 'ieee-p1363' }, sa), false);

  // The wallet's side in node: its ECDH point, the shared secret, HKDF → the 16-byte AES key.
  const wallet = crypto.createECDH('prime256v1');
  const qw = wallet.generateKeys();
  const nodeKey = sessionKey(wallet.computeSecret(qd), Buffer.from(association.point));
  const cipher = new mwa.FrameCipher(await mwa.sessionKey(hello.ecdh.privateKey, new Uint8Array(qw), association.point));

  // Page → wallet: numbered from 1, the number as associated data.
  for (const n of [1, 2]) {
    const frame = Buffer.from(await cipher.seal(new TextEncoder().encode(`request ${n}`)));
    const got = open(nodeKey, frame);
    assert.equal(got.seq, n);
    assert.equal(got.plain.toString(), `request ${n}`);
  }
  // Wallet → page.
  const text = async (frame) => new TextDecoder().decode(await cipher.open(new Uint8Array(frame)));
  assert.equal(await text(seal(nodeKey, 1, Buffer.from('reply 1'))), 'reply 1');

  const flippedTag = seal(nodeKey, 2, Buffer.from('x'));
  flippedTag[flippedTag.length - 1] ^= 1;
  const relabelled = seal(nodeKey, 3, Buffer.from('x'));
  relabelled.writeUInt32BE(2, 0); // the number is not what was sealed with it
  const refusals = [
    ['a flipped tag', flippedTag, /does not decrypt/],
    ['a number changed after sealing', relabelled, /does not decrypt/],
    ['a repeated number', seal(nodeKey, 1, Buffer.from('again')), /out of order \(1 after 1\)/],
    ['a skipped number', seal(nodeKey, 3, Buffer.from('skip')), /out of order \(3 after 1\)/],
    ['a short frame', Buffer.alloc(31), /too short/],
    ['a second HELLO_RSP', qw, /out of order/],
  ];
  for (const [what, frame, why] of refusals) await assert.rejects(cipher.open(new Uint8Array(frame)), why, what);
  assert.equal(await text(seal(nodeKey, 2, Buffer.from('reply 2'))), 'reply 2', 'refused frames do not move the count');

  const offCurve = new Uint8Array(65); offCurve[0] = 4; offCurve[64] = 7;
  for (const bad of [offCurve, new Uint8Array(qw).subarray(0, 64), Uint8Array.from(qw, (b, i) => (i === 0 ? 2 : b))]) {
    await assert.rejects(mwa.sessionKey(hello.ecdh.privateKey, bad, association.point), /not a P-256 point/);
  }
});

// ---- whole sessions with the stand-in wallet app ----

const keypair = nacl.sign.keyPair();
// A legacy wire transaction with one signature slot, for the test account: header, one key, a blockhash.
function wireFor(key) {
  const message = Buffer.concat([Buffer.from([1, 0, 0, 1]), Buffer.from(key), crypto.randomBytes(32), Buffer.from([0])]);
  return new Uint8Array(Buffer.concat([Buffer.from([1]), Buffer.alloc(64), message]));
}
const messageOf = (wire) => wire.subarray(65);

function memoryStorage() {
  const m = new Map();
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)), removeItem: (k) => m.delete(k), map: m };
}

// A bridge whose opened links go to the stand-in, as the page's browser hands them to the wallet app.
function setup({ mode = 'approve', signs = true, WebSocketImpl = WebSocket } = {}) {
  const sent = [];
  const app = new MwaWalletApp({ keypair, mode, signs, send: async (wire) => { sent.push(wire); return 'sig'; } });
  const storage = memoryStorage();
  const opened = [];
  const wallet = new mwa.MwaWallet({
    WebSocket: WebSocketImpl, storage, identity: { name: 'Vantry tests' },
    open: async (uri) => { opened.push(uri); await app.associate(uri); },
  });
  return { app, wallet, storage, sent, opened, close: () => app.close() };
}

test('approve: login authorizes, a reload reconnects from what was kept, signing reauthorizes silently; only the token, the account and capabilities are kept', async () => {
  const s = setup();
  try {
    const key = await s.wallet.connect(chain);
    assert.deepEqual(Buffer.from(key), Buffer.from(keypair.publicKey));
    assert.deepEqual(s.app.requests, ['get_capabilities', 'authorize']);
    assert.equal(s.wallet.signsWithoutSending(), true);
    const kept = JSON.parse(s.storage.map.get('vantry.mwa'));
    assert.deepEqual(Object.keys(kept).sort(), ['account', 'authToken', 'chain', 'signs', 'walletIcon', 'walletName', 'walletUriBase']);

    // A reload: a new bridge over the same storage reconnects without the wallet app.
    const again = new mwa.MwaWallet({ WebSocket, storage: s.storage, open: async (uri) => { s.opened.push(uri); await s.app.associate(uri); } });
    assert.deepEqual(Buffer.from(again.reconnect(chain)), Buffer.from(keypair.publicKey));
    assert.equal(again.reconnect('solana:devnet').length, 0, 'another chain has no remembered account');
    assert.equal(s.opened.length, 1);

    const wire = wireFor(keypair.publicKey);
    const signed = await again.signTransaction(wire, chain);
    assert.equal(nacl.sign.detached.verify(messageOf(signed), signed.subarray(1, 65), keypair.publicKey), true);
    assert.deepEqual(s.app.requests.slice(2), ['get_capabilities', 'reauthorize', 'sign_transactions'], 'no second prompt');
    assert.notEqual(JSON.parse(s.storage.map.get('vantry.mwa')).authToken, kept.authToken, 'the wallet\'s new token replaces the old');
    assert.equal(s.opened.length, 2, 'one association per request');

    await again.disconnect(true);
    assert.equal(s.storage.map.has('vantry.mwa'), false);
    assert.equal(s.app.requests.at(-1), 'deauthorize');
    const associations = s.opened.length;
    await assert.rejects(again.signTransaction(wire, chain), /log in again/);
    assert.equal(s.opened.length, associations, 'after logging out the wallet app is not opened to sign');
  } finally { s.close(); }
});

test('the button shows the wallet app\'s own icon once it has authorized, only as an image data URL of at most 64 KiB, kept over a reauthorization that names none', async () => {
  const good = new MwaWalletApp({ keypair, send: async () => 'sig' }).icon;
  assert.match(good, /^data:image\/svg\+xml;base64,/);
  for (const [icon, shown, what] of [
    [good, good, 'the wallet app\'s icon'],
    [null, mwa.ROAD_ICON, 'none named'],
    ['data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==', mwa.ROAD_ICON, 'not an image'],
    ['https://wallet.example/icon.png', mwa.ROAD_ICON, 'a link, never fetched'],
    [`data:image/png;base64,${'A'.repeat(90000)}`, mwa.ROAD_ICON, 'over 64 KiB'],
    ['data:image/png;base64,AAAA<script>', mwa.ROAD_ICON, 'not base64'],
  ]) {
    const s = setup();
    try {
      s.app.icon = icon;
      let told = 0;
      s.wallet.onIcon = () => { told++; };
      assert.equal(s.wallet.icon(), mwa.ROAD_ICON, `${what}: before any authorization`);
      await s.wallet.connect(chain);
      assert.equal(s.wallet.icon(), shown, what);
      assert.equal(told, shown === mwa.ROAD_ICON ? 0 : 1, `${what}: the button is told only of a change`);
      if (shown === good) {
        s.app.icon = null;
        await s.wallet.signTransaction(wireFor(keypair.publicKey), chain);
        assert.equal(s.wallet.icon(), good, 'a reauthorization without an icon keeps it');
      }
    } finally { s.close(); }
  }
});

test('a wallet app that picks the base64 subprotocol gets text frames both ways', async () => {
  class OffersBase64Only extends WebSocket {
    constructor(url) { super(url, [mwa.PROTOCOLS[1]]); }
  }
  const s = setup({ WebSocketImpl: OffersBase64Only });
  try {
    await s.wallet.connect(chain);
    const signed = await s.wallet.signTransaction(wireFor(keypair.publicKey), chain);
    assert.equal(nacl.sign.detached.verify(messageOf(signed), signed.subarray(1, 65), keypair.publicKey), true);
  } finally { s.close(); }
});

test('sign-and-send only: the bridge says so and the wallet sends; its signature comes back', async () => {
  const s = setup({ signs: false });
  try {
    await s.wallet.connect(chain);
    assert.equal(s.wallet.signsWithoutSending(), false);
    await assert.rejects(s.wallet.signTransaction(wireFor(keypair.publicKey), chain), /no longer signs without sending/);
    const wire = wireFor(keypair.publicKey);
    const signature = await s.wallet.signAndSendTransaction(wire, chain);
    assert.equal(signature.length, 64);
    assert.equal(nacl.sign.detached.verify(messageOf(wire), signature, keypair.publicKey), true);
    assert.equal(s.sent.length, 1);
  } finally { s.close(); }
});

test('refusals and broken sessions are errors with the reason; a token the wallet forgot is dropped', async () => {
  const cases = [
    ['refuse-authorize', 'connect', /did not authorize this game/],
    ['refuse-sign', 'sign', /did not sign/],
    ['drop', 'connect', /closed the connection/],
    ['bad-sequence', 'connect', /out of order/],
    ['bad-tag', 'connect', /does not decrypt/],
    ['second-hello', 'connect', /out of order/],
  ];
  for (const [mode, step, why] of cases) {
    const s = setup();
    try {
      if (step === 'sign') await s.wallet.connect(chain);
      s.app.setMode(mode);
      const attempt = step === 'sign' ? s.wallet.signTransaction(wireFor(keypair.publicKey), chain) : s.wallet.connect(chain);
      await assert.rejects(attempt, why, mode);
      assert.equal(s.sent.length, 0, `${mode}: nothing sent`);
    } finally { s.close(); }
  }

  const s = setup();
  try {
    await s.wallet.connect(chain);
    s.app.tokens.clear(); // the wallet app forgot this game
    await assert.rejects(s.wallet.signTransaction(wireFor(keypair.publicKey), chain), /no longer knows this game/);
    assert.equal(s.storage.map.has('vantry.mwa'), false);
  } finally { s.close(); }
});

test('the stand-in closes on a HELLO_REQ not signed by the association key; no wallet app means a clear error', async () => {
  class Tampering extends WebSocket {
    send(data) { if (!this.tampered) { this.tampered = true; data = Buffer.from(data); data[128] ^= 1; } super.send(data); }
  }
  const s = setup({ WebSocketImpl: Tampering });
  try {
    await assert.rejects(s.wallet.connect(chain), /closed the connection/);
    assert.deepEqual(s.app.requests, []);
  } finally { s.close(); }

  const lonely = new mwa.MwaWallet({ WebSocket, storage: memoryStorage(), open: async () => {}, connectMs: 400 });
  await assert.rejects(lonely.connect(chain), /no wallet app answered/);
});
