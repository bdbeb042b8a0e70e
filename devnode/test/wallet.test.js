'use strict';
// The deep-link wallet stand-in: the box known answer, and round trips through the real CLI with both
// ways of delivering the redirect (unix socket and scheme-handler program).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { execFile } = require('node:child_process');
const nacl = require('tweetnacl');
const bs58 = require('bs58').default;
const web3 = require('@solana/web3.js');
const { seal } = require('../src/wallet/deeplink');
const { startNode, rpc, until } = require('../testkit/helpers');

const WALLET_APP = path.join(__dirname, '..', 'wallet-app');

test('box known answer', () => {
  const dapp = nacl.box.keyPair.fromSecretKey(new Uint8Array(32).fill(1));
  const wallet = nacl.box.keyPair.fromSecretKey(new Uint8Array(32).fill(2));
  assert.equal(bs58.encode(dapp.publicKey), 'C6cUahgsea11j7dTmSFiNydnaPG9kg7yPFagXqerHGnC');
  assert.equal(bs58.encode(wallet.publicKey), 'EuHtd9yCn95edmJqLKFeyXeoPw9nPzp1HTwdJEWEw9YL');
  const shared = nacl.box.before(dapp.publicKey, wallet.secretKey);
  const out = seal({ public_key: 'BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU', session: 'abc' }, shared, new Uint8Array(24).fill(3));
  assert.equal(out.nonce, 'GvdqXEAMbSARrubpNP44Vqz4kr6GAxA6');
  assert.equal(out.data, 'perE9bwKndzuPdkGqADEfaeVX4eTtEzjRrrHheCu6peL99tL3V2SyjX65Tr8ffKhf23A4y6ZNdv3RxLMFVtmFKQSGSvimzDtxKWK9j9dzzecmiC3pVLuHcVdrgafT2Q');
});

/** Runs the stand-in; resolves {code, stdout, stderr}. */
function walletApp(args, env = {}) {
  return new Promise((resolve) => {
    execFile(process.execPath, [WALLET_APP, ...args], { env: { ...process.env, ...env } }, (err, stdout, stderr) => {
      resolve({ code: err ? err.code : 0, stdout, stderr });
    });
  });
}

/** A unix socket that collects the lines written to it, as the game's deep-link listener would. */
function listener(file) {
  const lines = [];
  const server = net.createServer((s) => { let buf = ''; s.on('data', (d) => { buf += d; }); s.on('end', () => lines.push(...buf.split('\n').filter(Boolean))); });
  return new Promise((r) => server.listen(file, () => r({ lines, close: () => new Promise((c) => server.close(c)) })));
}

/** The dapp side of the protocol. */
function dapp() {
  const kp = nacl.box.keyPair();
  const self = {
    pub: bs58.encode(kp.publicKey),
    phantomPub: null,
    session: null,
    shared() { return nacl.box.before(bs58.decode(self.phantomPub), kp.secretKey); },
    request(method, payload, redirect = 'vantry://onPhantomSigned') {
      const nonce = nacl.randomBytes(24);
      const box = nacl.box.after(Buffer.from(JSON.stringify(payload)), nonce, self.shared());
      const q = new URLSearchParams({ dapp_encryption_public_key: self.pub, nonce: bs58.encode(nonce), redirect_link: redirect, payload: bs58.encode(box) });
      return `https://phantom.app/ul/v1/${method}?${q}`;
    },
    open(url) {
      const q = new URL(url).searchParams;
      if (q.get('errorCode')) return { errorCode: q.get('errorCode'), errorMessage: q.get('errorMessage') };
      const plain = nacl.box.open.after(bs58.decode(q.get('data')), bs58.decode(q.get('nonce')), self.shared());
      assert.ok(plain, 'the answer decrypts');
      return JSON.parse(Buffer.from(plain).toString());
    },
  };
  return self;
}

test('wallet-app round trips', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wallet-app-'));
  const node = await startNode(['--seed', '0']);
  const sock = await listener(path.join(dir, 'deeplink.sock'));
  t.after(async () => { await sock.close(); await node.stop(); fs.rmSync(dir, { recursive: true, force: true }); });
  const keyFile = path.join(dir, 'wallet', 'id.json');
  const base = ['--keypair', keyFile, '--rpc', node.urls.rpc, '--socket', path.join(dir, 'deeplink.sock')];
  const d = dapp();

  await t.test('connect: a key file is made, the answer decrypts to the public key and a signed session', async () => {
    const url = `https://phantom.app/ul/v1/connect?${new URLSearchParams({ app_url: 'https://vantry.example', dapp_encryption_public_key: d.pub, redirect_link: 'vantry://onPhantomConnected', cluster: 'devnet' })}`;
    const r = await walletApp([...base, url]);
    assert.equal(r.code, 0, r.stderr);
    const { redirect } = JSON.parse(r.stdout);
    assert.ok(redirect.startsWith('vantry://onPhantomConnected?'));
    await until(() => sock.lines.includes(redirect));
    assert.equal(fs.statSync(keyFile).mode & 0o777, 0o600);
    assert.equal(fs.statSync(`${keyFile}.deeplink.json`).mode & 0o777, 0o600);
    d.phantomPub = new URL(redirect).searchParams.get('phantom_encryption_public_key');
    const data = d.open(redirect);
    const wallet = web3.Keypair.fromSecretKey(Uint8Array.from(JSON.parse(fs.readFileSync(keyFile, 'utf8'))));
    assert.equal(data.public_key, wallet.publicKey.toBase58());
    const raw = Buffer.from(bs58.decode(data.session));
    assert.ok(nacl.sign.detached.verify(raw.subarray(64), raw.subarray(0, 64), wallet.publicKey.toBytes()));
    assert.deepEqual(Object.keys(JSON.parse(raw.subarray(64))).sort(), ['app_url', 'chain', 'cluster', 'timestamp']);
    d.session = data.session;
    d.wallet = wallet.publicKey;
  });

  const transfer = async (lamports) => {
    const { blockhash } = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value;
    const tx = new web3.Transaction({ feePayer: d.wallet, recentBlockhash: blockhash })
      .add(web3.SystemProgram.transfer({ fromPubkey: d.wallet, toPubkey: web3.Keypair.generate().publicKey, lamports }));
    return bs58.encode(tx.serialize({ requireAllSignatures: false, verifySignatures: false }));
  };

  await t.test('signTransaction: signed by the wallet key, and the node accepts it', async () => {
    await rpc(node.urls.rpc, 'requestAirdrop', [d.wallet.toBase58(), 1e9]);
    const r = await walletApp([...base, d.request('signTransaction', { transaction: await transfer(1e6), session: d.session })]);
    assert.equal(r.code, 0, r.stderr);
    const signed = Buffer.from(bs58.decode(d.open(JSON.parse(r.stdout).redirect).transaction));
    const sent = await rpc(node.urls.rpc, 'sendTransaction', [signed.toString('base64'), { encoding: 'base64' }]);
    assert.equal(typeof sent.result, 'string', JSON.stringify(sent));
  });

  await t.test('signAndSendTransaction: sent to --rpc, answers the signature', async () => {
    const r = await walletApp([...base, d.request('signAndSendTransaction', { transaction: await transfer(2e6), session: d.session })]);
    const { signature } = d.open(JSON.parse(r.stdout).redirect);
    await until(async () => (await rpc(node.urls.rpc, 'getSignatureStatuses', [[signature]])).result.value[0]);
  });

  await t.test('refusals: rejected, undecryptable, forged session, not our transaction', async () => {
    const other = web3.Keypair.generate();
    const forged = bs58.encode(Buffer.concat([Buffer.from(nacl.sign.detached(Buffer.from('{"app_url":"x"}'), other.secretKey)), Buffer.from('{"app_url":"x"}')]));
    const garbage = d.request('signTransaction', { transaction: 'x', session: d.session }).replace(/payload=[^&]+/, `payload=${bs58.encode(nacl.randomBytes(80))}`);
    const foreign = new web3.Transaction({ feePayer: other.publicKey, recentBlockhash: bs58.encode(Buffer.alloc(32, 1)) })
      .add(web3.SystemProgram.transfer({ fromPubkey: other.publicKey, toPubkey: other.publicKey, lamports: 1 }));
    const cases = [
      ['--reject', ['--reject'], d.request('signTransaction', { transaction: await transfer(1), session: d.session }), '4001', 'User rejected the request.'],
      ['undecryptable', [], garbage, '-32603', null],
      ['forged session', [], d.request('signTransaction', { transaction: await transfer(1), session: forged }), '4100', null],
      ['foreign transaction', [], d.request('signTransaction', { transaction: bs58.encode(foreign.serialize({ requireAllSignatures: false, verifySignatures: false })), session: d.session }), '-32000', null],
    ];
    for (const [name, extra, url, code, message] of cases) {
      const r = await walletApp([...base, ...extra, url]);
      assert.equal(r.code, 0, `${name}: ${r.stderr}`);
      const answer = d.open(JSON.parse(r.stdout).redirect);
      assert.equal(answer.errorCode, code, name);
      if (message) assert.equal(answer.errorMessage, message);
    }
  });

  await t.test('disconnect revokes the session', async () => {
    const r = await walletApp([...base, d.request('disconnect', { session: d.session }, 'vantry://onPhantomDisconnected')]);
    assert.equal(JSON.parse(r.stdout).redirect, 'vantry://onPhantomDisconnected');
    const again = await walletApp([...base, d.request('signTransaction', { transaction: await transfer(1), session: d.session })]);
    assert.equal(d.open(JSON.parse(again.stdout).redirect).errorCode, '4100');
  });

  await t.test('--handler runs the program with the URL as its only argument, no shell', async () => {
    const out = path.join(dir, 'handler.out');
    const handler = path.join(dir, 'vantry-handler');
    fs.writeFileSync(handler, `#!/usr/bin/env node\nrequire('fs').writeFileSync(${JSON.stringify(out)}, JSON.stringify(process.argv.slice(2)));\n`, { mode: 0o755 });
    const url = `https://phantom.app/ul/v1/connect?${new URLSearchParams({ app_url: 'x', dapp_encryption_public_key: d.pub, redirect_link: 'vantry://onPhantomConnected?state=$(touch pwned);a b', cluster: 'devnet' })}`;
    const r = await walletApp(['--keypair', keyFile, '--handler', handler, url]);
    assert.equal(r.code, 0, r.stderr);
    const argv = JSON.parse(fs.readFileSync(out, 'utf8'));
    assert.deepEqual(argv, [JSON.parse(r.stdout).redirect]);
    assert.ok(argv[0].startsWith('vantry://onPhantomConnected?state=$(touch pwned);a b&phantom_encryption_public_key='));
    assert.equal(fs.existsSync(path.join(process.cwd(), 'pwned')), false);
  });

  await t.test('browse is logged and delivers nothing; bad links fail', async () => {
    const log = path.join(dir, 'browse.log');
    const before = sock.lines.length;
    const url = `https://phantom.app/ul/browse/${encodeURIComponent('https://glimmet.example/collection')}?ref=${encodeURIComponent('https://vantry.example')}`;
    const r = await walletApp([...base, url], { VANTRY_WALLET_BROWSE_LOG: log });
    assert.equal(r.code, 0, r.stderr);
    assert.deepEqual(JSON.parse(r.stdout), { browse: 'https://glimmet.example/collection' });
    assert.equal(fs.readFileSync(log, 'utf8'), `${url}\n`);
    assert.equal(sock.lines.length, before);
    for (const bad of ['https://evil.example/ul/v1/connect', 'https://phantom.app/ul/v1/steal', 'not a url']) {
      assert.notEqual((await walletApp([...base, bad])).code, 0, bad);
    }
  });
});

test('deep-link stand-in answering a page by redirect: approve, reject and other bytes; only to a web address', async () => {
  const { DeepLinkRedirects } = require('../src/wallet/deeplink');
  const account = web3.Keypair.generate();
  const app = new DeepLinkRedirects(account);
  const dapp = nacl.box.keyPair();
  const page = 'http://127.0.0.1:1/play/?mwa=0&vantry-deeplink=';
  const link = (method, params) => app.answer(`/phantom/ul/v1/${method}`, `?${new URLSearchParams(params)}`);
  const fields = (location, redirect) => {
    assert.ok(location.startsWith(`${redirect}&`), location);
    return new URL(location).searchParams;
  };

  assert.equal((await link('connect', { dapp_encryption_public_key: bs58.encode(dapp.publicKey), redirect_link: 'javascript:alert(1)' })).status, 400);
  const connected = await link('connect', { app_url: 'http://127.0.0.1:1/play/', dapp_encryption_public_key: bs58.encode(dapp.publicKey), redirect_link: `${page}onPhantomConnected`, cluster: 'devnet' });
  assert.equal(connected.status, 302);
  const c = fields(connected.location, `${page}onPhantomConnected`);
  const shared = nacl.box.before(bs58.decode(c.get('phantom_encryption_public_key')), dapp.secretKey);
  const session = JSON.parse(Buffer.from(nacl.box.open.after(bs58.decode(c.get('data')), bs58.decode(c.get('nonce')), shared))).session;

  const tx = new web3.Transaction({ feePayer: account.publicKey, recentBlockhash: bs58.encode(Buffer.alloc(32, 9)) })
    .add(web3.SystemProgram.transfer({ fromPubkey: account.publicKey, toPubkey: web3.Keypair.generate().publicKey, lamports: 1 }));
  const message = tx.serializeMessage();
  const sign = async () => {
    const nonce = nacl.randomBytes(24);
    const payload = nacl.box.after(Buffer.from(JSON.stringify({ transaction: bs58.encode(tx.serialize({ requireAllSignatures: false })), session })), nonce, shared);
    const a = await link('signTransaction', { dapp_encryption_public_key: bs58.encode(dapp.publicKey), nonce: bs58.encode(nonce), redirect_link: `${page}onPhantomSigned`, payload: bs58.encode(payload) });
    return fields(a.location, `${page}onPhantomSigned`);
  };
  // Whether the account's signature in the answer verifies over the message that was asked.
  const signature = (f) => {
    const plain = JSON.parse(Buffer.from(nacl.box.open.after(bs58.decode(f.get('data')), bs58.decode(f.get('nonce')), shared)));
    const signed = web3.Transaction.from(bs58.decode(plain.transaction));
    return nacl.sign.detached.verify(message, signed.signatures[0].signature, account.publicKey.toBytes());
  };
  assert.equal(signature(await sign()), true);
  app.setMode('wrong-bytes');
  assert.equal(signature(await sign()), false, 'a signature over other bytes');
  app.setMode('reject');
  assert.equal((await sign()).get('errorCode'), '4001');
  assert.deepEqual(app.requests, ['connect', 'signTransaction', 'signTransaction', 'signTransaction']);
  assert.throws(() => app.setMode('sometimes'));
});
