'use strict';
// @solana/kit against the node as against a local cluster: its standard send-and-confirm, airdrop,
// jsonParsed transactions, the subscriptions it offers and the read methods most programs use.

const test = require('node:test');
const assert = require('node:assert/strict');
const kit = require('@solana/kit');
const { startNode, admin, until } = require('../testkit/helpers');

const SYSTEM = '11111111111111111111111111111111';

function transferInstruction(from, to, lamports) {
  const data = Buffer.alloc(12);
  data.writeUInt32LE(2, 0);
  data.writeBigUInt64LE(BigInt(lamports), 4);
  return {
    programAddress: kit.address(SYSTEM),
    accounts: [{ address: from.address, role: kit.AccountRole.WRITABLE_SIGNER, signer: from }, { address: to, role: kit.AccountRole.WRITABLE }],
    data: new Uint8Array(data),
  };
}

/**
 * Subscribes (resolving once the node acknowledged it) and gives a function that waits for the first
 * notification, then ends the subscription.
 */
async function subscribed(pending, ms = 8000) {
  const abort = new AbortController();
  const iter = await pending.subscribe({ abortSignal: abort.signal });
  return async () => {
    const timer = setTimeout(() => abort.abort(), ms);
    try {
      for await (const n of iter) return n;
      throw new Error('subscription ended without a notification');
    } finally {
      clearTimeout(timer);
      abort.abort();
    }
  };
}
const first = async (pending) => (await subscribed(pending))();

test('kit: send and confirm, jsonParsed, subscriptions, common methods', async (t) => {
  const node = await startNode(['--slot-ms', '50', '--seed', '1']);
  t.after(() => node.stop());
  const rpc = kit.createSolanaRpc(node.urls.rpc);
  const subs = kit.createSolanaRpcSubscriptions(node.urls.ws);
  const payer = await kit.generateKeyPairSigner();
  const receiver = (await kit.generateKeyPairSigner()).address;
  await kit.airdropFactory({ rpc, rpcSubscriptions: subs })({ recipientAddress: payer.address, lamports: kit.lamports(2_000_000_000n), commitment: 'confirmed' });

  const send = async (instructions, price) => {
    const { value: blockhash } = await rpc.getLatestBlockhash({ commitment: 'confirmed' }).send();
    let message = kit.pipe(
      kit.createTransactionMessage({ version: 0 }),
      (m) => kit.setTransactionMessageFeePayerSigner(payer, m),
      (m) => kit.setTransactionMessageLifetimeUsingBlockhash(blockhash, m),
      (m) => kit.appendTransactionMessageInstructions(instructions, m),
    );
    if (price !== undefined) message = kit.setTransactionMessageComputeUnitPrice(price, message);
    const signed = await kit.signTransactionMessageWithSigners(message);
    await kit.sendAndConfirmTransactionFactory({ rpc, rpcSubscriptions: subs })(signed, { commitment: 'confirmed' });
    return kit.getSignatureFromTransaction(signed);
  };

  let signature;
  await t.test('sendAndConfirmTransactionFactory lands a v0 transfer', async () => {
    signature = await send([transferInstruction(payer, receiver, 1_000_000)]);
    const { value } = await rpc.getBalance(receiver, { commitment: 'confirmed' }).send();
    assert.equal(value, 1_000_000n);
  });

  await t.test('getTransaction jsonParsed shows the parsed transfer and the account roles', async () => {
    const tx = await rpc.getTransaction(signature, { commitment: 'confirmed', encoding: 'jsonParsed', maxSupportedTransactionVersion: 0 }).send();
    const [ix] = tx.transaction.message.instructions;
    assert.deepEqual({ program: ix.program, parsed: ix.parsed }, {
      program: 'system', parsed: { type: 'transfer', info: { destination: receiver, lamports: 1000000n, source: payer.address } },
    });
    assert.deepEqual(tx.transaction.message.accountKeys.map((k) => [k.pubkey, k.signer, k.writable, k.source]), [
      [payer.address, true, true, 'transaction'], [receiver, false, true, 'transaction'], [SYSTEM, false, false, 'transaction'],
    ]);
    assert.equal(tx.meta.fee, 5000n);
    assert.equal(tx.version, 0);
  });

  await t.test('slot, root, logs, program, account and signature subscriptions deliver', async () => {
    const slot = await first(subs.slotNotifications());
    assert.ok(slot.slot > slot.parent && slot.root <= slot.parent);
    assert.equal(typeof await first(subs.rootNotifications()), 'bigint');
    const other = (await kit.generateKeyPairSigner()).address;
    const logs = await subscribed(subs.logsNotifications({ mentions: [other] }, { commitment: 'confirmed' }));
    const program = await subscribed(subs.programNotifications(kit.address(SYSTEM), { commitment: 'confirmed', encoding: 'base64', filters: [{ dataSize: 0n }] }));
    const account = await subscribed(subs.accountNotifications(other, { commitment: 'confirmed', encoding: 'base64' }));
    // Listening before the send: kit hands a notification only to a waiting reader.
    const [nextLog, nextProgram, nextAccount] = [logs(), program(), account()];
    const sig = await send([transferInstruction(payer, other, 3_000_000)]);
    const l = await nextLog;
    assert.equal(l.value.signature, sig);
    assert.equal(l.value.err, null);
    assert.ok(l.value.logs.some((line) => line.includes(`${SYSTEM} success`)));
    const p = await nextProgram;
    assert.ok(p.value.account.lamports > 0n);
    assert.equal((await nextAccount).value.lamports, 3_000_000n);
  });

  await t.test('common read methods answer in Agave shapes', async () => {
    const nft = (await admin(node.urls, 'GET', '/admin/collection')).body;
    const mine = Object.values(nft.owners)[0][0];
    const { value: tx } = { value: await rpc.getTransaction(signature, { commitment: 'confirmed', maxSupportedTransactionVersion: 0 }).send() };
    await until(async () => (await rpc.getSlot({ commitment: 'finalized' }).send()) >= tx.slot);
    const cases = [
      ['getEpochSchedule', () => rpc.getEpochSchedule().send(), (v) => v.slotsPerEpoch === 432000n],
      ['getSupply', () => rpc.getSupply().send(), (v) => v.value.total > 0n],
      ['getIdentity', () => rpc.getIdentity().send(), (v) => typeof v.identity === 'string'],
      ['getClusterNodes', () => rpc.getClusterNodes().send(), (v) => v.length === 1 && v[0].rpc === node.urls.rpc.slice(7)],
      ['getTransactionCount', () => rpc.getTransactionCount({ commitment: 'confirmed' }).send(), (v) => v >= 2n],
      ['getBlockTime', () => rpc.getBlockTime(tx.slot).send(), (v) => v === tx.blockTime],
      ['getBlock', () => rpc.getBlock(tx.slot, { maxSupportedTransactionVersion: 0, transactionDetails: 'signatures' }).send(), (v) => v.signatures.includes(signature) && v.blockHeight < tx.slot],
      ['getBlocks', () => rpc.getBlocks(tx.slot - 3n, tx.slot).send(), (v) => v.includes(tx.slot)],
      ['getSignaturesForAddress', () => rpc.getSignaturesForAddress(receiver).send(), (v) => v.length === 1 && v[0].signature === signature && v[0].slot === tx.slot],
      ['getTokenAccountBalance', () => rpc.getTokenAccountBalance(mine.tokenAccount).send(), (v) => v.value.amount === '1' && v.value.decimals === 0],
      ['getTokenSupply', () => rpc.getTokenSupply(nft.gameTokenMint).send(), (v) => v.value.decimals === 6],
      ['getTokenLargestAccounts', () => rpc.getTokenLargestAccounts(mine.mint).send(), (v) => v.value[0].address === mine.tokenAccount],
      ['getRecentPrioritizationFees', () => rpc.getRecentPrioritizationFees([receiver]).send(), (v) => v.length > 0 && v.every((f) => f.prioritizationFee === 0n)],
      ['getVoteAccounts', () => rpc.getVoteAccounts().send(), (v) => v.current.length === 1],
      ['getSlotLeaders', () => rpc.getSlotLeaders(tx.slot, 3).send(), (v) => v.length === 3],
      ['getFirstAvailableBlock', () => rpc.getFirstAvailableBlock().send(), (v) => v <= tx.slot],
      ['getStakeMinimumDelegation', () => rpc.getStakeMinimumDelegation().send(), (v) => v.value >= 1n],
      ['getInflationGovernor', () => rpc.getInflationGovernor().send(), (v) => v.initial > 0],
    ];
    for (const [name, call, ok] of cases) assert.ok(ok(await call()), name);
    await assert.rejects(rpc.getTokenAccountBalance(payer.address).send(), /not a Token account/);
    await assert.rejects(rpc.getBlock(tx.slot + 100000n).send(), /Block not available/);
  });

  await t.test('priority fees are charged, estimated and reported per writable account', async () => {
    const before = (await rpc.getBalance(payer.address, { commitment: 'confirmed' }).send()).value;
    const sig = await send([transferInstruction(payer, receiver, 1)], 50_000n);
    const tx = await rpc.getTransaction(sig, { commitment: 'confirmed', maxSupportedTransactionVersion: 0 }).send();
    // Two builtin instructions: 6000 units at 50000 micro-lamports = 300 lamports on top of the signature.
    assert.equal(tx.meta.fee, 5300n);
    assert.equal(before - (await rpc.getBalance(payer.address, { commitment: 'confirmed' }).send()).value, 5301n);
    const fees = await rpc.getRecentPrioritizationFees([receiver]).send();
    assert.equal(fees.find((f) => f.slot === tx.slot).prioritizationFee, 50_000n);
  });
});
