'use strict';
// JSON-RPC shapes and error codes, checked as raw JSON (what a non-JS client sees).

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const bs58 = require('bs58').default;
const WebSocket = require('ws');
const { startNode, rpc, admin, until, sleep } = require('../testkit/helpers');

async function post(url, body) {
  const res = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
  return { status: res.status, text: await res.text() };
}

test('rpc shapes', async (t) => {
  const node = await startNode();
  t.after(() => node.stop());
  const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const payer = web3.Keypair.generate();
  await rpc(node.urls.rpc, 'requestAirdrop', [payer.publicKey.toBase58(), 1e9]);

  await t.test('context carries slot and apiVersion; u64 rentEpoch is an exact integer', async () => {
    const { text } = await post(node.urls.rpc, JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'getAccountInfo', params: [payer.publicKey.toBase58(), { encoding: 'base64' }] }));
    assert.match(text, /"rentEpoch":18446744073709551615/);
    const r = JSON.parse(text).result;
    assert.equal(typeof r.context.slot, 'number');
    assert.equal(typeof r.context.apiVersion, 'string');
    assert.deepEqual(r.value.data, ['', 'base64']);
    assert.equal(r.value.space, 0);
    assert.equal((await rpc(node.urls.rpc, 'getAccountInfo', [web3.Keypair.generate().publicKey.toBase58()])).result.value, null);
  });

  await t.test('encodings: base58, legacy binary, jsonParsed fallback, dataSlice', async () => {
    const nft = col.owners[col.demoOwner][0];
    const b58 = (await rpc(node.urls.rpc, 'getAccountInfo', [nft.mint, { encoding: 'base58' }])).result.value;
    const b64 = (await rpc(node.urls.rpc, 'getAccountInfo', [nft.mint, { encoding: 'base64' }])).result.value;
    assert.deepEqual(Buffer.from(bs58.decode(b58.data[0])), Buffer.from(b64.data[0], 'base64'));
    assert.equal(typeof (await rpc(node.urls.rpc, 'getAccountInfo', [nft.mint])).result.value.data, 'string');
    const big = await rpc(node.urls.rpc, 'getAccountInfo', [nft.metadata, { encoding: 'base58' }]);
    assert.equal(big.error.code, -32600);
    const parsedMeta = (await rpc(node.urls.rpc, 'getAccountInfo', [nft.metadata, { encoding: 'jsonParsed' }])).result.value;
    assert.equal(parsedMeta.data[1], 'base64');
    const slice = (await rpc(node.urls.rpc, 'getAccountInfo', [nft.metadata, { encoding: 'base64', dataSlice: { offset: 33, length: 32 } }])).result.value;
    assert.equal(bs58.encode(Buffer.from(slice.data[0], 'base64')), nft.mint);
  });

  await t.test('getMultipleAccounts, getBalance, rent, version, slot, height, health', async () => {
    const m = (await rpc(node.urls.rpc, 'getMultipleAccounts', [[payer.publicKey.toBase58(), web3.Keypair.generate().publicKey.toBase58()], { encoding: 'base64' }])).result;
    assert.equal(m.value.length, 2);
    assert.equal(m.value[1], null);
    assert.equal((await rpc(node.urls.rpc, 'getBalance', [payer.publicKey.toBase58()])).result.value, 1e9);
    assert.equal((await rpc(node.urls.rpc, 'getMinimumBalanceForRentExemption', [165])).result, 2039280);
    assert.equal((await rpc(node.urls.rpc, 'getMinimumBalanceForRentExemption', [0])).result, 890880);
    assert.equal(typeof (await rpc(node.urls.rpc, 'getVersion')).result['solana-core'], 'string');
    const slot = (await rpc(node.urls.rpc, 'getSlot')).result;
    assert.ok(slot > 0);
    assert.ok((await rpc(node.urls.rpc, 'getBlockHeight')).result > 0);
    const now = Math.floor(Date.now() / 1000);
    const sig = (await rpc(node.urls.rpc, 'requestAirdrop', [payer.publicKey.toBase58(), 5])).result;
    const tx = await until(async () => (await rpc(node.urls.rpc, 'getTransaction', [sig, { commitment: 'confirmed' }])).result);
    assert.ok(Math.abs(tx.blockTime - now) < 5, 'the clock runs on current time');
    assert.ok(tx.slot > slot, 'a new transaction lands after the finalized slot');
  });

  await t.test('getFeeForMessage and blockhash validity', async () => {
    const { blockhash } = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value;
    const msg = new web3.Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash })
      .add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: payer.publicKey, lamports: 1 })).compileMessage();
    const b64 = Buffer.from(msg.serialize()).toString('base64');
    assert.equal((await rpc(node.urls.rpc, 'getFeeForMessage', [b64])).result.value, 5000);
    await admin(node.urls, 'POST', '/admin/blockhash/expire');
    assert.equal((await rpc(node.urls.rpc, 'getFeeForMessage', [b64])).result.value, null);
    assert.equal((await rpc(node.urls.rpc, 'getFeeForMessage', ['AAAA'])).error.code, -32602);
  });

  await t.test('getProgramAccounts with dataSize and memcmp filters', async () => {
    const token = 'TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA';
    const owned = (await rpc(node.urls.rpc, 'getProgramAccounts', [token, { encoding: 'base64', filters: [{ dataSize: 165 }, { memcmp: { offset: 32, bytes: col.demoOwner } }] }])).result;
    assert.equal(owned.length, 14);
    const one = (await rpc(node.urls.rpc, 'getProgramAccounts', [token, { encoding: 'base64', filters: [{ memcmp: { offset: 0, bytes: col.gameTokenMint } }, { dataSize: 165 }], withContext: true }])).result;
    assert.equal(typeof one.context.slot, 'number');
    // The demo owner's game tokens, and the gem farm's reward pot of them.
    assert.equal(one.value.length, 2);
    assert.ok(one.value.some((a) => a.pubkey === col.farm.rewardA.pot));
    assert.equal((await rpc(node.urls.rpc, 'getProgramAccounts', [token, { filters: [{ dataSize: 1 }, { dataSize: 2 }, { dataSize: 3 }, { dataSize: 4 }, { dataSize: 5 }] }])).error.code, -32602);
    assert.equal((await rpc(node.urls.rpc, 'getProgramAccounts', [token, { filters: [{ memcmp: { offset: 0, bytes: '0OIl' } }] }])).error.code, -32602);
  });

  await t.test('signature statuses: unknown is null, more than 256 is refused', async () => {
    const r = (await rpc(node.urls.rpc, 'getSignatureStatuses', [[bs58.encode(Buffer.alloc(64, 1))], { searchTransactionHistory: true }])).result;
    assert.deepEqual(r.value, [null]);
    assert.equal((await rpc(node.urls.rpc, 'getSignatureStatuses', [Array(257).fill('x')])).error.code, -32602);
  });

  await t.test('error codes: unknown method, bad params, bad JSON, batches', async () => {
    assert.deepEqual((await rpc(node.urls.rpc, 'getNothing')).error, { code: -32601, message: 'Method not found' });
    for (const [method, params] of [['getBalance', ['notakey']], ['getBalance', [123]], ['getAccountInfo', [col.demoOwner, { commitment: 'soon' }]], ['getAccountInfo', [col.demoOwner, { encoding: 'rot13' }]], ['getMinimumBalanceForRentExemption', [-1]]]) {
      const r = await rpc(node.urls.rpc, method, params);
      assert.equal(r.error?.code, -32602, `${method} ${JSON.stringify(params)} ${JSON.stringify(r)}`);
    }
    assert.equal(JSON.parse((await post(node.urls.rpc, '{"jsonrpc":"2.0",')).text).error.code, -32700);
    const batch = JSON.parse((await post(node.urls.rpc, JSON.stringify([{ jsonrpc: '2.0', id: 1, method: 'getHealth' }, { jsonrpc: '2.0', id: 2, method: 'nope' }]))).text);
    assert.deepEqual(batch.map((b) => b.id), [1, 2]);
    assert.equal(batch[0].result, 'ok');
    assert.equal(batch[1].error.code, -32601);
    assert.equal((await rpc(node.urls.rpc, 'getSlot', [{ minContextSlot: 1e12 }])).error.code, -32016);
  });

  await t.test('sendTransaction: base58 default, skipPreflight lands failures with a fee; simulateTransaction', async () => {
    const { blockhash } = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value;
    const stranger = web3.Keypair.generate().publicKey;
    const mk = (lamports) => {
      const tx = new web3.Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash }).add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: stranger, lamports }));
      tx.sign(payer);
      return tx.serialize();
    };
    const sim = (await rpc(node.urls.rpc, 'simulateTransaction', [mk(10).toString('base64'), { encoding: 'base64' }])).result.value;
    assert.deepEqual(sim.err, { InsufficientFundsForRent: { account_index: 1 } });
    assert.ok(sim.logs.length > 0);
    const before = (await rpc(node.urls.rpc, 'getBalance', [payer.publicKey.toBase58()])).result.value;
    const sig = (await rpc(node.urls.rpc, 'sendTransaction', [bs58.encode(mk(11)), { skipPreflight: true }])).result;
    const st = await until(async () => (await rpc(node.urls.rpc, 'getSignatureStatuses', [[sig]])).result.value[0]);
    assert.deepEqual(st.err, { InsufficientFundsForRent: { account_index: 1 } });
    assert.deepEqual(st.status, { Err: { InsufficientFundsForRent: { account_index: 1 } } });
    assert.equal((await rpc(node.urls.rpc, 'getBalance', [payer.publicKey.toBase58()])).result.value, before - 5000);
    const ok = (await rpc(node.urls.rpc, 'sendTransaction', [bs58.encode(mk(1e6))])).result;
    assert.equal(typeof ok, 'string');
    const unsigned = new web3.Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash }).add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: stranger, lamports: 5 }));
    const plain = unsigned.serialize({ requireAllSignatures: false, verifySignatures: false }).toString('base64');
    assert.equal((await rpc(node.urls.rpc, 'simulateTransaction', [plain, { encoding: 'base64' }])).result.value.err, null);
    assert.equal((await rpc(node.urls.rpc, 'simulateTransaction', [plain, { encoding: 'base64', sigVerify: true }])).result.value.err, 'SignatureFailure');
  });
  await t.test('v0 transactions land; getTransaction asks for maxSupportedTransactionVersion', async () => {
    const { blockhash } = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value;
    const msg = new web3.TransactionMessage({
      payerKey: payer.publicKey, recentBlockhash: blockhash,
      instructions: [web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: web3.Keypair.generate().publicKey, lamports: 1e6 })],
    }).compileToV0Message();
    const tx = new web3.VersionedTransaction(msg);
    tx.sign([payer]);
    const sig = (await rpc(node.urls.rpc, 'sendTransaction', [Buffer.from(tx.serialize()).toString('base64'), { encoding: 'base64' }])).result;
    await until(async () => (await rpc(node.urls.rpc, 'getSignatureStatuses', [[sig]])).result.value[0]?.confirmationStatus === 'finalized');
    assert.equal((await rpc(node.urls.rpc, 'getTransaction', [sig])).error.code, -32015);
    const got = (await rpc(node.urls.rpc, 'getTransaction', [sig, { maxSupportedTransactionVersion: 0, encoding: 'base64' }])).result;
    assert.equal(got.version, 0);
    assert.equal(got.transaction[0], Buffer.from(tx.serialize()).toString('base64'));
  });

  await t.test('websocket: account notifications in getAccountInfo shape; unsubscribe stops them', async () => {
    const ws = new WebSocket(node.urls.ws);
    await new Promise((r, j) => { ws.once('open', r); ws.once('error', j); });
    const inbox = [];
    ws.on('message', (m) => inbox.push(JSON.parse(m)));
    const key = web3.Keypair.generate().publicKey.toBase58();
    ws.send(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'accountSubscribe', params: [key, { encoding: 'base64', commitment: 'processed' }] }));
    const sub = (await until(() => inbox.find((m) => m.id === 1))).result;
    await rpc(node.urls.rpc, 'requestAirdrop', [key, 5e8]);
    const note = await until(() => inbox.find((m) => m.method === 'accountNotification'));
    assert.equal(note.params.subscription, sub);
    const direct = (await rpc(node.urls.rpc, 'getAccountInfo', [key, { encoding: 'base64' }])).result.value;
    assert.deepEqual(note.params.result.value, direct);
    assert.equal(typeof note.params.result.context.slot, 'number');
    ws.send(JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'accountUnsubscribe', params: [sub] }));
    assert.equal((await until(() => inbox.find((m) => m.id === 2))).result, true);
    await rpc(node.urls.rpc, 'requestAirdrop', [key, 6e8]);
    await sleep(200);
    assert.equal(inbox.filter((m) => m.method === 'accountNotification').length, 1);
    ws.send(JSON.stringify({ jsonrpc: '2.0', id: 3, method: 'slotsUpdatesSubscribe', params: [] }));
    assert.equal((await until(() => inbox.find((m) => m.id === 3))).error.code, -32601);
    ws.send(JSON.stringify({ jsonrpc: '2.0', id: 4, method: 'accountUnsubscribe', params: [999] }));
    assert.equal((await until(() => inbox.find((m) => m.id === 4))).error.code, -32602);
    ws.close();
  });
});
