'use strict';
// web3.js against the node as against a local cluster: lookup tables and v0 transactions, blockhashes
// that expire on the node's clock, commitment views that lag, priority fees (also through an emulated
// program), jsonParsed token transactions.

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { startNode, rpc, admin, until, sleep, closeConnection } = require('../testkit/helpers');

const HIGHSCORE = new web3.PublicKey('F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo');

// A node with 20 ms slots and a funded payer, with web3.js's connection to it; `args` go to the node.
async function cluster(t, args) {
  const node = await startNode(['--slot-ms', '20', '--seed', '1', ...args]);
  const conn = new web3.Connection(node.urls.rpc, { commitment: 'confirmed', wsEndpoint: node.urls.ws });
  // web3.js reuses a blockhash for 30 s, far beyond a quick node's life.
  conn._disableBlockhashCaching = true;
  t.after(async () => { closeConnection(conn); await node.stop(); });
  const payer = web3.Keypair.generate();
  await conn.confirmTransaction({ signature: await conn.requestAirdrop(payer.publicKey, 5e9), ...(await conn.getLatestBlockhash()) });
  return { node, conn, payer };
}

// Blockhashes that live 25 blocks (half a second), so that expiry is quick to see. Only these cases run
// there: every send on such a node has a fraction of a second from its blockhash to its arrival.
test('web3.js: blockhashes that expire on the node\'s clock', async (t) => {
  const { node, conn, payer } = await cluster(t, ['--blockhash-life', '25']);
  await t.test('a blockhash expires after its lastValidBlockHeight: web3.js gives up, the node refuses it', async () => {
    const { blockhash, lastValidBlockHeight } = await conn.getLatestBlockhash();
    const tx = new web3.Transaction({ feePayer: payer.publicKey, blockhash, lastValidBlockHeight })
      .add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: payer.publicKey, lamports: 1 }));
    tx.sign(payer);
    // The transaction is dropped on its way (the node never shows its status).
    await admin(node.urls, 'POST', '/admin/signatures/unknown', { on: true });
    const signature = await conn.sendRawTransaction(tx.serialize());
    await admin(node.urls, 'POST', '/admin/signatures/unknown', { on: false });
    const started = Date.now();
    await assert.rejects(conn.confirmTransaction({ signature, blockhash, lastValidBlockHeight }), web3.TransactionExpiredBlockheightExceededError);
    assert.ok(Date.now() - started < 6000);
    assert.ok(await conn.getBlockHeight() > lastValidBlockHeight);
    assert.equal((await conn.isBlockhashValid(blockhash)).value, false);
    const again = new web3.Transaction({ feePayer: payer.publicKey, blockhash, lastValidBlockHeight })
      .add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: payer.publicKey, lamports: 2 }));
    again.sign(payer);
    const r = await rpc(node.urls.rpc, 'sendTransaction', [again.serialize().toString('base64'), { encoding: 'base64' }]);
    assert.equal(r.error.code, -32002);
    assert.equal(r.error.data.err, 'BlockhashNotFound');
  });

  await t.test('an older blockhash within its life is still accepted', async () => {
    const { blockhash } = await conn.getLatestBlockhash('confirmed'); // some 8 blocks old
    await sleep(100); // five blocks later, still within the 25
    const tx = new web3.Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash })
      .add(web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: payer.publicKey, lamports: 3 }));
    tx.sign(payer);
    const r = await rpc(node.urls.rpc, 'sendTransaction', [tx.serialize().toString('base64'), { encoding: 'base64' }]);
    assert.equal(typeof r.result, 'string', JSON.stringify(r.error));
  });
});

test('web3.js: a local cluster', async (t) => {
  // The node's usual blockhash life (150 blocks, 3 s at these slots).
  const { node, conn, payer } = await cluster(t, []);
  const sendV0 = async (instructions, tables = []) => {
    const { blockhash, lastValidBlockHeight } = await conn.getLatestBlockhash();
    const msg = new web3.TransactionMessage({ payerKey: payer.publicKey, recentBlockhash: blockhash, instructions }).compileToV0Message(tables);
    const tx = new web3.VersionedTransaction(msg);
    tx.sign([payer]);
    const signature = await conn.sendTransaction(tx);
    const res = await conn.confirmTransaction({ signature, blockhash, lastValidBlockHeight });
    assert.equal(res.value.err, null);
    return signature;
  };

  await t.test('slot, block height and commitment views', async () => {
    const [processed, confirmed, finalized] = await Promise.all(['processed', 'confirmed', 'finalized'].map((c) => conn.getSlot(c)));
    assert.ok(processed >= confirmed && confirmed >= finalized, `${processed} ${confirmed} ${finalized}`);
    assert.ok(processed > finalized, 'finalized lags the processed slot');
    const height = await conn.getBlockHeight('processed');
    assert.ok(height < processed, 'skipped slots keep the block height below the slot');
    await sleep(200);
    assert.ok(await conn.getSlot('processed') >= processed + 5, 'slots advance on the clock');
  });

  await t.test('an address lookup table is created, extended and used by a v0 transfer', async () => {
    const recentSlot = await conn.getSlot('finalized');
    const [create, table] = web3.AddressLookupTableProgram.createLookupTable({ authority: payer.publicKey, payer: payer.publicKey, recentSlot });
    const targets = [web3.Keypair.generate().publicKey, web3.Keypair.generate().publicKey];
    await sendV0([create, web3.AddressLookupTableProgram.extendLookupTable({ lookupTable: table, authority: payer.publicKey, payer: payer.publicKey, addresses: targets })]);
    await sleep(60); // addresses become usable in the slot after they were added
    const lut = (await conn.getAddressLookupTable(table)).value;
    assert.deepEqual(lut.state.addresses.map(String), targets.map(String));
    const sig = await sendV0(targets.map((to) => web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: to, lamports: 1e6 })), [lut]);
    assert.equal(await conn.getBalance(targets[1]), 1e6);
    const got = await conn.getTransaction(sig, { maxSupportedTransactionVersion: 0 });
    assert.deepEqual(got.meta.loadedAddresses.writable.map(String), targets.map(String));
    assert.equal(got.transaction.message.addressTableLookups[0].accountKey.toBase58(), table.toBase58());
    const parsed = await conn.getParsedTransaction(sig, { maxSupportedTransactionVersion: 0 });
    assert.deepEqual(parsed.transaction.message.accountKeys.slice(-2).map((k) => [k.pubkey.toBase58(), k.source, k.writable]),
      targets.map((k) => [k.toBase58(), 'lookupTable', true]));
    assert.equal(parsed.transaction.message.instructions[1].parsed.info.destination, targets[1].toBase58());
    const sigs = await conn.getSignaturesForAddress(targets[0]);
    assert.deepEqual(sigs.map((s) => s.signature), [sig]);
  });

  await t.test('priority fees: getFeeForMessage, meta.fee and the balance agree, also through an emulated program', async () => {
    const mint = new web3.PublicKey(Object.values((await admin(node.urls, 'GET', '/admin/collection')).body.owners)[0][0].mint);
    const [pda, bump] = web3.PublicKey.findProgramAddressSync([Buffer.from('score'), mint.toBuffer()], HIGHSCORE);
    const score = new web3.TransactionInstruction({
      programId: HIGHSCORE, data: Buffer.from([2, 7, 0, 0, 0, bump, 1]),
      keys: [
        { pubkey: pda, isWritable: true, isSigner: false }, { pubkey: payer.publicKey, isWritable: true, isSigner: true },
        { pubkey: web3.Keypair.generate().publicKey, isWritable: true, isSigner: false },
        { pubkey: web3.SystemProgram.programId, isWritable: false, isSigner: false }, { pubkey: mint, isWritable: false, isSigner: false },
      ],
    });
    const transfer = web3.SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: payer.publicKey, lamports: 0 });
    const price = web3.ComputeBudgetProgram.setComputeUnitPrice({ microLamports: 1_000_000 });
    const cases = [
      // [instructions, expected fee]: 5000 per signature + ceil(price x limit / 1e6)
      [[price, transfer], 5000 + 6000], // default limit: 3000 per builtin instruction
      [[price, web3.ComputeBudgetProgram.setComputeUnitLimit({ units: 1500 }), transfer], 5000 + 1500],
      [[price, score], 5000 + 3000 + 200000], // a program's instruction counts 200000 units
      [[price, web3.ComputeBudgetProgram.setComputeUnitLimit({ units: 30000 }), score], 5000 + 30000],
    ];
    for (const [ixs, want] of cases) {
      const { blockhash } = await conn.getLatestBlockhash();
      const tx = new web3.Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash }).add(...ixs);
      const estimate = (await conn.getFeeForMessage(tx.compileMessage())).value;
      const before = await conn.getBalance(payer.publicKey);
      const sig = await web3.sendAndConfirmTransaction(conn, tx, [payer]);
      const got = await until(() => conn.getTransaction(sig));
      const spent = before - await conn.getBalance(payer.publicKey);
      const at = got.transaction.message.accountKeys.findIndex((k) => k.equals(pda));
      const rent = at >= 0 ? got.meta.postBalances[at] - got.meta.preBalances[at] : 0;
      assert.deepEqual([estimate, got.meta.fee, spent - rent - (ixs.includes(score) ? 1e6 : 0)], [want, want, want], `${want}`);
      if (ixs.includes(score)) score.data[6] = 0; // the account exists from now on
    }
    const fees = await conn.getRecentPrioritizationFees({ lockedWritableAccounts: [pda] });
    assert.ok(fees.some((f) => f.prioritizationFee === 1_000_000));
  });

  await t.test('jsonParsed SPL Token transactions and token balances', async () => {
    const mint = await spl.createMint(conn, payer, payer.publicKey, null, 2);
    const ata = await spl.createAssociatedTokenAccount(conn, payer, mint, payer.publicKey);
    const sig = await spl.mintToChecked(conn, payer, mint, ata, payer, 1234, 2);
    const tx = await until(() => conn.getParsedTransaction(sig));
    const ix = tx.transaction.message.instructions[0];
    assert.equal(ix.program, 'spl-token');
    assert.deepEqual(ix.parsed, {
      type: 'mintToChecked',
      info: { account: ata.toBase58(), mint: mint.toBase58(), mintAuthority: payer.publicKey.toBase58(), tokenAmount: { amount: '1234', decimals: 2, uiAmount: 12.34, uiAmountString: '12.34' } },
    });
    assert.equal(tx.meta.preTokenBalances[0].uiTokenAmount.amount, '0');
    assert.equal(tx.meta.postTokenBalances[0].uiTokenAmount.amount, '1234');
    const sigs = await conn.getSignaturesForAddress(ata);
    const created = await conn.getParsedTransaction(sigs.at(-1).signature);
    assert.deepEqual(created.transaction.message.instructions.map((i) => `${i.program}:${i.parsed.type}`), ['spl-associated-token-account:create']);
    assert.equal((await conn.getTokenAccountBalance(ata)).value.uiAmountString, '12.34');
    assert.equal((await conn.getTokenSupply(mint)).value.amount, '1234');
  });
});
