'use strict';
// Stock @solana/web3.js drives the node end to end.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { startNode, rpc, admin, until, closeConnection } = require('../testkit/helpers');

test('web3.js end to end', async (t) => {
  const node = await startNode();
  const conn = new web3.Connection(node.urls.rpc, { commitment: 'confirmed', wsEndpoint: node.urls.ws });
  t.after(async () => { closeConnection(conn); await node.stop(); });
  const alice = web3.Keypair.generate();
  const bob = web3.Keypair.generate();

  await t.test('airdrop confirms and credits', async () => {
    const sig = await conn.requestAirdrop(alice.publicKey, 2 * web3.LAMPORTS_PER_SOL);
    const bh = await conn.getLatestBlockhash();
    const res = await conn.confirmTransaction({ signature: sig, ...bh }, 'confirmed');
    assert.equal(res.value.err, null);
    assert.equal(await conn.getBalance(alice.publicKey), 2 * web3.LAMPORTS_PER_SOL);
    const got = await until(() => conn.getTransaction(sig, { commitment: 'confirmed' }));
    assert.ok(got.transaction.message.accountKeys.some((k) => k.equals(alice.publicKey)));
    assert.equal(got.transaction.signatures[0], sig);
  });

  await t.test('a repeated airdrop of the same amount is still credited', async () => {
    const s1 = await conn.requestAirdrop(bob.publicKey, web3.LAMPORTS_PER_SOL);
    const s2 = await conn.requestAirdrop(bob.publicKey, web3.LAMPORTS_PER_SOL);
    assert.notEqual(s1, s2);
    assert.equal(await conn.getBalance(bob.publicKey), 2 * web3.LAMPORTS_PER_SOL);
  });

  await t.test('transfer pays 5000 lamports per signature and notifies the subscriber', async () => {
    const seen = new Promise((resolve) => {
      const id = conn.onAccountChange(bob.publicKey, (acc) => { conn.removeAccountChangeListener(id); resolve(acc.lamports); }, { commitment: 'processed' });
    });
    await new Promise((r) => setTimeout(r, 200)); // let the subscription register
    const tx = new web3.Transaction().add(web3.SystemProgram.transfer({ fromPubkey: alice.publicKey, toPubkey: bob.publicKey, lamports: 12345 }));
    const sig = await web3.sendAndConfirmTransaction(conn, tx, [alice]);
    assert.equal(await conn.getBalance(alice.publicKey), 2 * web3.LAMPORTS_PER_SOL - 12345 - 5000);
    assert.equal(await seen, 2 * web3.LAMPORTS_PER_SOL + 12345);
    const got = await until(() => conn.getTransaction(sig, { commitment: 'confirmed' }));
    assert.equal(got.meta.fee, 5000);
    assert.equal(got.meta.err, null);
  });

  await t.test('commitment goes processed -> confirmed -> finalized with confirmations rising, then null', async () => {
    const tx = new web3.Transaction().add(web3.SystemProgram.transfer({ fromPubkey: alice.publicKey, toPubkey: bob.publicKey, lamports: 1 }));
    const sig = await conn.sendTransaction(tx, [alice]);
    const levels = [];
    let last = -1;
    await until(async () => {
      const { value: [s] } = await conn.getSignatureStatuses([sig], { searchTransactionHistory: true });
      if (!s) return false;
      if (levels.at(-1) !== s.confirmationStatus) levels.push(s.confirmationStatus);
      if (s.confirmations !== null) { assert.ok(s.confirmations >= last); last = s.confirmations; }
      if (s.confirmationStatus === 'finalized') { assert.equal(s.confirmations, null); return true; }
      return false;
    }, 5000, 10);
    assert.deepEqual(levels, ['processed', 'confirmed', 'finalized']);
  });

  await t.test('demo owner token accounts, jsonParsed as real nodes answer', async () => {
    const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
    const owner = new web3.PublicKey(col.demoOwner);
    const { value } = await conn.getParsedTokenAccountsByOwner(owner, { programId: spl.TOKEN_PROGRAM_ID });
    assert.equal(value.length, 12 + 2);
    const game = value.find((v) => v.account.data.parsed.info.mint === col.gameTokenMint);
    assert.equal(game.account.data.program, 'spl-token');
    assert.equal(game.account.data.parsed.type, 'account');
    assert.deepEqual(game.account.data.parsed.info, {
      isNative: false, mint: col.gameTokenMint, owner: col.demoOwner, state: 'initialized',
      tokenAmount: { amount: '1234500000', decimals: 6, uiAmount: 1234.5, uiAmountString: '1234.5' },
    });
    assert.equal(game.account.lamports, 2039280);
    const empty = value.find((v) => v.account.data.parsed.info.mint === col.emptyTokenMint);
    assert.equal(empty.account.data.parsed.info.tokenAmount.amount, '0');
    const byMint = await conn.getParsedTokenAccountsByOwner(owner, { mint: new web3.PublicKey(col.owners[col.demoOwner][0].mint) });
    assert.equal(byMint.value.length, 1);
    assert.equal(byMint.value[0].account.data.parsed.info.tokenAmount.amount, '1');
  });

  await t.test('a tampered transaction is refused and the node stays up', async () => {
    const tx = new web3.Transaction().add(web3.SystemProgram.transfer({ fromPubkey: alice.publicKey, toPubkey: bob.publicKey, lamports: 7 }));
    tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash;
    tx.feePayer = alice.publicKey;
    tx.sign(alice);
    const raw = tx.serialize();
    raw[raw.length - 1] ^= 0xff; // the transfer amount changes; the signature no longer matches
    const bad = await rpc(node.urls.rpc, 'sendTransaction', [raw.toString('base64'), { encoding: 'base64' }]);
    assert.equal(bad.error.code, -32003);
    for (const junk of [Buffer.from([1, 2, 3]), Buffer.concat([raw, Buffer.from([0])]), Buffer.alloc(300, 0xff), Buffer.from([0])]) {
      const r = await rpc(node.urls.rpc, 'sendTransaction', [junk.toString('base64'), { encoding: 'base64', skipPreflight: true }]);
      assert.equal(r.error.code, -32602, JSON.stringify(r));
    }
    const sim = await rpc(node.urls.rpc, 'simulateTransaction', [Buffer.from([9, 9, 9]).toString('base64'), { encoding: 'base64' }]);
    assert.equal(sim.error.code, -32602);
    assert.equal((await rpc(node.urls.rpc, 'getHealth')).result, 'ok');
  });

  await t.test('preflight failures answer -32002 with err and logs', async () => {
    const poor = web3.Keypair.generate();
    const tx = new web3.Transaction().add(web3.SystemProgram.transfer({ fromPubkey: alice.publicKey, toPubkey: poor.publicKey, lamports: 10 }));
    tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash;
    tx.feePayer = alice.publicKey;
    tx.sign(alice);
    const r = await rpc(node.urls.rpc, 'sendTransaction', [tx.serialize().toString('base64'), { encoding: 'base64' }]);
    assert.equal(r.error.code, -32002);
    assert.deepEqual(r.error.data.err, { InsufficientFundsForRent: { account_index: 1 } });
    assert.ok(Array.isArray(r.error.data.logs));
    // An old blockhash: the message Agave gives.
    await admin(node.urls, 'POST', '/admin/blockhash/expire');
    const r2 = await rpc(node.urls.rpc, 'sendTransaction', [tx.serialize().toString('base64'), { encoding: 'base64' }]);
    assert.equal(r2.error.message, 'Transaction simulation failed: Blockhash not found');
    assert.equal(r2.error.data.err, 'BlockhashNotFound');
  });

  await t.test('a duplicate is refused in preflight', async () => {
    const tx = new web3.Transaction().add(web3.SystemProgram.transfer({ fromPubkey: alice.publicKey, toPubkey: bob.publicKey, lamports: 99 }));
    tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash;
    tx.feePayer = alice.publicKey;
    tx.sign(alice);
    const b64 = tx.serialize().toString('base64');
    const first = await rpc(node.urls.rpc, 'sendTransaction', [b64, { encoding: 'base64' }]);
    assert.ok(first.result);
    const again = await rpc(node.urls.rpc, 'sendTransaction', [b64, { encoding: 'base64' }]);
    assert.equal(again.error.data.err, 'AlreadyProcessed');
  });
});
