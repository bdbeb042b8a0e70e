'use strict';
// Faults on purpose through the admin interface, switched on and off.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const WebSocket = require('ws');
const { startNode, rpc, admin, sleep, until } = require('../testkit/helpers');

async function raw(url, method, params = []) {
  const res = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ jsonrpc: '2.0', id: 7, method, params }) });
  return { status: res.status, headers: res.headers, text: await res.text() };
}

function openWs(url) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    ws.once('open', () => resolve(ws));
    ws.once('error', reject);
    ws.once('unexpected-response', (req, res) => reject(new Error(`HTTP ${res.statusCode}`)));
  });
}

test('faults', async (t) => {
  const node = await startNode();
  t.after(() => node.stop());
  const key = web3.Keypair.generate().publicKey.toBase58();
  const clear = () => admin(node.urls, 'POST', '/admin/faults/clear');

  await t.test('answer shapes per fault kind; each switched off again', async () => {
    const cases = [
      ['json-rpc error', { method: 'getBalance', error: { code: -32005, message: 'Node is behind by 42 slots', data: { numSlotsBehind: 42 } } },
        (r) => { assert.equal(r.status, 200); assert.deepEqual(JSON.parse(r.text).error, { code: -32005, message: 'Node is behind by 42 slots', data: { numSlotsBehind: 42 } }); assert.equal(JSON.parse(r.text).id, 7); }],
      ['429 with Retry-After', { method: 'getBalance', httpStatus: 429 },
        (r) => { assert.equal(r.status, 429); assert.equal(r.headers.get('retry-after'), '1'); assert.equal(JSON.parse(r.text).error.code, 429); }],
      ['429 with a chosen Retry-After', { method: 'getBalance', httpStatus: 429, retryAfter: 3 }, (r) => { assert.equal(r.status, 429); assert.equal(r.headers.get('retry-after'), '3'); }],
      ['503 with Retry-After', { method: 'getBalance', httpStatus: 503, retryAfter: 2 }, (r) => { assert.equal(r.status, 503); assert.equal(r.headers.get('retry-after'), '2'); }],
      ['500', { method: '*', httpStatus: 500 }, (r) => { assert.equal(r.status, 500); assert.equal(r.headers.get('retry-after'), null); }],
      ['malformed JSON', { method: 'getBalance', malformed: true }, (r) => { assert.equal(r.status, 200); assert.throws(() => JSON.parse(r.text)); }],
    ];
    for (const [name, rule, check] of cases) {
      const added = await admin(node.urls, 'POST', '/admin/fault', rule);
      assert.equal(added.status, 200, name);
      check(await raw(node.urls.rpc, 'getBalance', [key]));
      await clear();
      const ok = await raw(node.urls.rpc, 'getBalance', [key]);
      assert.equal(JSON.parse(ok.text).result.value, 0, `${name} switched off`);
    }
  });

  await t.test('a rule can be limited to a count and to one method', async () => {
    await admin(node.urls, 'POST', '/admin/fault', { method: 'getSlot', error: { code: -32000, message: 'x' }, times: 2 });
    assert.ok((await rpc(node.urls.rpc, 'getBalance', [key])).result);
    assert.ok((await rpc(node.urls.rpc, 'getSlot')).error);
    assert.ok((await rpc(node.urls.rpc, 'getSlot')).error);
    assert.equal(typeof (await rpc(node.urls.rpc, 'getSlot')).result, 'number');
  });

  await t.test('delay and drop', async () => {
    await admin(node.urls, 'POST', '/admin/fault', { method: 'getHealth', delayMs: 300, times: 1 });
    const t0 = Date.now();
    assert.equal((await rpc(node.urls.rpc, 'getHealth')).result, 'ok');
    assert.ok(Date.now() - t0 >= 290);
    await admin(node.urls, 'POST', '/admin/fault', { method: 'getHealth', drop: true, times: 1 });
    await assert.rejects(rpc(node.urls.rpc, 'getHealth'));
    assert.equal((await rpc(node.urls.rpc, 'getHealth')).result, 'ok');
  });

  await t.test('bad fault rules are refused', async () => {
    for (const bad of [{}, { method: 'x', httpStatus: 99 }, { error: { code: 'a' } }, { delayMs: -1 }, { times: 0, malformed: true }]) {
      assert.equal((await admin(node.urls, 'POST', '/admin/fault', bad)).status, 400, JSON.stringify(bad));
    }
    assert.equal((await admin(node.urls, 'GET', '/admin/faults')).body.rules.length, 0);
  });

  await t.test('unknown signatures stay null forever; off again, new ones are seen', async () => {
    await admin(node.urls, 'POST', '/admin/signatures/unknown', { on: true });
    const hidden = (await rpc(node.urls.rpc, 'requestAirdrop', [key, 1e9])).result;
    await sleep(500);
    assert.deepEqual((await rpc(node.urls.rpc, 'getSignatureStatuses', [[hidden], { searchTransactionHistory: true }])).result.value, [null]);
    assert.equal((await rpc(node.urls.rpc, 'getTransaction', [hidden])).result, null);
    await admin(node.urls, 'POST', '/admin/signatures/unknown', { on: false });
    const seen = (await rpc(node.urls.rpc, 'requestAirdrop', [key, 2e9])).result;
    const [a, b] = (await rpc(node.urls.rpc, 'getSignatureStatuses', [[hidden, seen]])).result.value;
    assert.equal(a, null);
    assert.equal(b.err, null);
    assert.equal((await rpc(node.urls.rpc, 'getBalance', [key])).result.value, 3e9);
  });

  await t.test('websockets: closed, dropped, refused', async () => {
    for (const [mode, code] of [['close', 1001], ['drop', 1006]]) {
      const ws = await openWs(node.urls.ws);
      const closed = new Promise((r) => ws.once('close', (c) => r(c)));
      const r = await admin(node.urls, 'POST', '/admin/ws/disconnect', { mode });
      assert.equal(r.body.disconnected, 1);
      assert.equal(await closed, code);
    }
    await admin(node.urls, 'POST', '/admin/ws/refuse', { on: true });
    await assert.rejects(openWs(node.urls.ws), /503/);
    await admin(node.urls, 'POST', '/admin/ws/refuse', { on: false });
    (await openWs(node.urls.ws)).close();
  });

  await t.test('expire blockhash, set an account, snapshot and restore', async () => {
    const old = (await rpc(node.urls.rpc, 'getLatestBlockhash')).result.value.blockhash;
    const { body } = await admin(node.urls, 'POST', '/admin/blockhash/expire');
    assert.notEqual(body.blockhash, old);
    assert.equal((await rpc(node.urls.rpc, 'isBlockhashValid', [old])).result.value, false);
    assert.equal((await rpc(node.urls.rpc, 'isBlockhashValid', [body.blockhash])).result.value, true);

    const snap = (await admin(node.urls, 'POST', '/admin/snapshot')).body.id;
    const other = web3.Keypair.generate().publicKey.toBase58();
    assert.equal((await admin(node.urls, 'POST', '/admin/account', { address: other, lamports: 777, data: Buffer.from('hi').toString('base64'), owner: key })).status, 200);
    const acc = (await rpc(node.urls.rpc, 'getAccountInfo', [other, { encoding: 'base64' }])).result.value;
    assert.deepEqual([acc.lamports, acc.owner, acc.data[0]], [777, key, Buffer.from('hi').toString('base64')]);
    await admin(node.urls, 'POST', '/admin/restore', { id: snap });
    assert.equal((await rpc(node.urls.rpc, 'getAccountInfo', [other])).result.value, null);
    assert.equal((await rpc(node.urls.rpc, 'getBalance', [key])).result.value, 3e9);
    assert.equal((await admin(node.urls, 'POST', '/admin/restore', { id: 999 })).status, 400);
    assert.equal((await admin(node.urls, 'POST', '/admin/account', { address: 'nope', lamports: 1 })).status, 400);
  });

  await t.test('seed NFTs for an owner', async () => {
    const owner = web3.Keypair.generate().publicKey.toBase58();
    const r = await admin(node.urls, 'POST', '/admin/seed', { owner, count: 3 });
    assert.equal(r.body.nfts.length, 3);
    const more = await admin(node.urls, 'POST', '/admin/seed', { owner, count: 2 });
    assert.equal(more.body.nfts.length, 5);
    assert.equal(new Set(more.body.nfts.map((n) => n.mint)).size, 5);
    await until(async () => (await rpc(node.urls.rpc, 'getTokenAccountsByOwner', [owner, { programId: 'TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA' }, { encoding: 'jsonParsed' }])).result.value.length === 7);
  });

  await t.test('web rules hold documents and images back, out of order', async () => {
    const collection = (await admin(node.urls, 'GET', '/admin/collection')).body;
    const urls = Object.values(collection.owners)[0].slice(0, 6).map((n) => n.uri);
    const arrivalOrder = async () => {
      const order = [];
      await Promise.all(urls.map(async (u, i) => { await (await fetch(u)).text(); order.push(i); }));
      return order;
    };
    const rule = (await admin(node.urls, 'POST', '/admin/fault', { web: '/doc/', delayMs: 20, spreadMs: 300 })).body;
    const started = Date.now();
    const first = await arrivalOrder();
    assert.ok(Date.now() - started >= 20, 'held back');
    assert.notDeepEqual(first, [0, 1, 2, 3, 4, 5], 'out of order');
    assert.deepEqual((await admin(node.urls, 'GET', '/admin/faults')).body.rules.map((r) => r.id), [rule.id]);
    assert.equal((await admin(node.urls, 'POST', '/admin/fault', { web: 'img', delayMs: 5 })).status, 400);
    assert.equal((await admin(node.urls, 'POST', '/admin/fault', { web: '/img/' })).status, 400);
    await clear();
    assert.deepEqual((await admin(node.urls, 'GET', '/admin/faults')).body.rules, []);
  });
});
