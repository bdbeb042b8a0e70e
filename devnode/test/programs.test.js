'use strict';
// The outside programs the node plays: highscore, Token Metadata's BurnNft, the gem farm's seeded farm
// (its instructions: gemfarm.test.js).

const test = require('node:test');
const assert = require('node:assert/strict');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { startNode, rpc, admin, until, closeConnection } = require('../testkit/helpers');

const HIGHSCORE = new web3.PublicKey('F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo');
const METADATA = new web3.PublicKey('metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s');
const GEM_FARM = new web3.PublicKey('farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE');
const FARM = new web3.PublicKey('HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac');

function scoreIx(mint, player, feeReceiver, score, create, bumpOverride) {
  const [pda, bump] = web3.PublicKey.findProgramAddressSync([Buffer.from('score'), mint.toBuffer()], HIGHSCORE);
  const data = Buffer.alloc(7);
  data[0] = 2; data.writeUInt32LE(score, 1); data[5] = bumpOverride ?? bump; data[6] = create ? 1 : 0;
  return new web3.TransactionInstruction({
    programId: HIGHSCORE, data,
    keys: [
      { pubkey: pda, isWritable: true, isSigner: false },
      { pubkey: player, isWritable: true, isSigner: true },
      { pubkey: feeReceiver, isWritable: true, isSigner: false },
      { pubkey: web3.SystemProgram.programId, isWritable: false, isSigner: false },
      { pubkey: mint, isWritable: false, isSigner: false },
    ],
  });
}

async function sendRaw(node, conn, ixs, signers, opts = {}) {
  const tx = new web3.Transaction().add(...ixs);
  tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash;
  tx.feePayer = signers[0].publicKey;
  tx.sign(...signers);
  return rpc(node.urls.rpc, 'sendTransaction', [tx.serialize().toString('base64'), { encoding: 'base64', ...opts }]);
}

test('emulated programs', async (t) => {
  const node = await startNode();
  const conn = new web3.Connection(node.urls.rpc, 'confirmed');
  t.after(async () => { closeConnection(conn); await node.stop(); });
  const player = web3.Keypair.generate();
  const feeReceiver = web3.Keypair.generate().publicKey;
  await conn.confirmTransaction(await conn.requestAirdrop(player.publicKey, 5e9), 'confirmed');
  const seeded = (await admin(node.urls, 'POST', '/admin/seed', { owner: player.publicKey.toBase58(), count: 2 })).body.nfts;
  const mint = new web3.PublicKey(seeded[0].mint);

  await t.test('program accounts exist and are executable', async () => {
    for (const id of [HIGHSCORE, METADATA, GEM_FARM]) {
      const acc = await conn.getAccountInfo(id);
      assert.equal(acc.executable, true, id.toBase58());
    }
  });

  await t.test('highscore: the known address of a mint', () => {
    const [pda, bump] = web3.PublicKey.findProgramAddressSync([Buffer.from('score'), new web3.PublicKey('So11111111111111111111111111111111111111112').toBuffer()], HIGHSCORE);
    assert.equal(pda.toBase58(), '8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ');
    assert.equal(bump, 251);
  });

  await t.test('highscore: create writes 300, rent and fee come from the player, update overwrites', async () => {
    const [pda] = web3.PublicKey.findProgramAddressSync([Buffer.from('score'), mint.toBuffer()], HIGHSCORE);
    const before = await conn.getBalance(player.publicKey);
    const sig = await web3.sendAndConfirmTransaction(conn, new web3.Transaction().add(scoreIx(mint, player.publicKey, feeReceiver, 300, true)), [player]);
    const acc = await conn.getAccountInfo(pda);
    assert.deepEqual([...acc.data], [0x2c, 0x01, 0, 0]);
    assert.ok(acc.owner.equals(HIGHSCORE));
    const rent = await conn.getMinimumBalanceForRentExemption(4);
    assert.equal(acc.lamports, rent);
    assert.equal(await conn.getBalance(feeReceiver), 1000000);
    assert.equal(await conn.getBalance(player.publicKey), before - rent - 1000000 - 5000);
    const st = (await conn.getSignatureStatuses([sig])).value[0];
    assert.equal(st.err, null);
    await web3.sendAndConfirmTransaction(conn, new web3.Transaction().add(scoreIx(mint, player.publicKey, feeReceiver, 70000, false)), [player]);
    assert.deepEqual([...(await conn.getAccountInfo(pda)).data], [0x70, 0x11, 0x01, 0x00]);
  });

  await t.test('highscore: bad requests fail in preflight with instruction errors, and land with a fee when sent anyway', async () => {
    const other = new web3.PublicKey(seeded[1].mint);
    const cases = [
      ['create over an existing account', scoreIx(mint, player.publicKey, feeReceiver, 1, true), 'AccountAlreadyInitialized'],
      ['update of a missing account', scoreIx(other, player.publicKey, feeReceiver, 1, false), 'UninitializedAccount'],
      ['wrong bump', scoreIx(other, player.publicKey, feeReceiver, 1, true, 7), 'InvalidSeeds'],
      ['short data', new web3.TransactionInstruction({ programId: HIGHSCORE, keys: scoreIx(other, player.publicKey, feeReceiver, 1, true).keys, data: Buffer.from([2, 1]) }), 'InvalidInstructionData'],
    ];
    for (const [name, ix, err] of cases) {
      const r = await sendRaw(node, conn, [ix], [player]);
      assert.equal(r.error?.code, -32002, name);
      assert.deepEqual(r.error.data.err, { InstructionError: [0, err] }, name);
    }
    const before = await conn.getBalance(player.publicKey);
    const r = await sendRaw(node, conn, [cases[1][1]], [player], { skipPreflight: true });
    const st = await until(async () => (await conn.getSignatureStatuses([r.result])).value[0]);
    assert.deepEqual(st.err, { InstructionError: [0, 'UninitializedAccount'] });
    assert.equal(await conn.getBalance(player.publicKey), before - 5000);
  });

  await t.test('highscore: the player must sign', async () => {
    const payer = web3.Keypair.generate();
    await conn.confirmTransaction(await conn.requestAirdrop(payer.publicKey, 1e9), 'confirmed');
    const ix = scoreIx(new web3.PublicKey(seeded[1].mint), player.publicKey, feeReceiver, 5, true);
    ix.keys[1].isSigner = false;
    const r = await sendRaw(node, conn, [ix], [payer]);
    assert.deepEqual(r.error.data.err, { InstructionError: [0, 'MissingRequiredSignature'] });
  });

  const burnIx = (nft, owner) => new web3.TransactionInstruction({
    programId: METADATA, data: Buffer.from([29]),
    keys: [
      { pubkey: new web3.PublicKey(nft.metadata), isWritable: true, isSigner: false },
      { pubkey: owner, isWritable: true, isSigner: true },
      { pubkey: new web3.PublicKey(nft.mint), isWritable: true, isSigner: false },
      { pubkey: new web3.PublicKey(nft.tokenAccount), isWritable: true, isSigner: false },
      { pubkey: new web3.PublicKey(nft.masterEdition), isWritable: true, isSigner: false },
      { pubkey: spl.TOKEN_PROGRAM_ID, isWritable: false, isSigner: false },
    ],
  });

  await t.test('burn: someone else cannot burn the NFT', async () => {
    const thief = web3.Keypair.generate();
    await conn.confirmTransaction(await conn.requestAirdrop(thief.publicKey, 1e9), 'confirmed');
    const r = await sendRaw(node, conn, [burnIx(seeded[1], thief.publicKey)], [thief]);
    assert.equal(r.error.code, -32002);
    assert.ok(r.error.data.err.InstructionError, JSON.stringify(r.error.data.err));
    assert.ok(await conn.getAccountInfo(new web3.PublicKey(seeded[1].tokenAccount)));
  });

  await t.test('burn: closes the token account, metadata and edition; the owner gets their lamports', async () => {
    const nft = seeded[1];
    const lamportsOf = async (k) => (await conn.getAccountInfo(new web3.PublicKey(k))).lamports;
    const credit = (await lamportsOf(nft.metadata)) + (await lamportsOf(nft.masterEdition)) + (await lamportsOf(nft.tokenAccount));
    const before = await conn.getBalance(player.publicKey);
    await web3.sendAndConfirmTransaction(conn, new web3.Transaction().add(burnIx(nft, player.publicKey)), [player]);
    for (const k of [nft.tokenAccount, nft.metadata, nft.masterEdition]) assert.equal(await conn.getAccountInfo(new web3.PublicKey(k)), null, k);
    assert.equal(await conn.getBalance(player.publicKey), before + credit - 5000);
    const mintInfo = await spl.getMint(conn, new web3.PublicKey(nft.mint));
    assert.equal(mintInfo.supply, 0n);
    const { value } = await conn.getParsedTokenAccountsByOwner(player.publicKey, { programId: spl.TOKEN_PROGRAM_ID });
    assert.ok(!value.some((v) => v.pubkey.toBase58() === nft.tokenAccount));
  });

  await t.test('burn: wrong metadata address is refused', async () => {
    const nft = { ...seeded[0], metadata: seeded[1].metadata };
    const r = await sendRaw(node, conn, [burnIx(nft, player.publicKey)], [player]);
    assert.deepEqual(r.error.data.err, { InstructionError: [0, 'InvalidSeeds'] });
  });

  await t.test('gem farm: seeded farm account', async () => {
    const acc = await conn.getAccountInfo(FARM);
    assert.equal(acc.data.length, 1008);
    assert.ok(acc.owner.equals(GEM_FARM));
    assert.deepEqual([...acc.data.subarray(0, 8)], [0xa1, 0x9c, 0xd3, 0xfd, 0xfa, 0x40, 0x35, 0xfa]);
    const [auth, bump] = web3.PublicKey.findProgramAddressSync([FARM.toBuffer()], GEM_FARM);
    assert.equal(auth.toBase58(), 'DSMZf25FgCYHrTktDY3ps7HVmpoScfnBydxzdhEovS3x');
    assert.ok(acc.data.subarray(74, 106).equals(auth.toBuffer()));
    assert.equal(acc.data[138], bump);
    // Field by field: reward A is fixed-rate with one tier (schedule 19 + 16 = 35 bytes), reward B has none (19).
    const d = acc.data;
    const col = (await admin(node.urls, 'GET', '/admin/collection')).body;
    assert.equal(new web3.PublicKey(d.subarray(235, 267)).toBase58(), col.gameTokenMint); // RewardA.RewardMint
    assert.equal(d[299], 1); // RewardA.RewardType = Fixed
    assert.equal(d.readBigUInt64LE(300), 3n); // schedule BaseRate
    assert.deepEqual([d[308], d.readBigUInt64LE(309), d.readBigUInt64LE(317), d[325], d[326]], [1, 5n, 86400n, 0, 0]);
    assert.equal(d.readBigUInt64LE(327), 1n); // Denominator
    assert.equal(d[492 + 35 + 64], 0); // RewardB.RewardType = Variable, at 492 + S_A
    assert.equal(d.readUInt32LE(749 + 35 + 19), 0); // MaxCounts.MaxFarmers at 749 + S_A + S_B
    assert.ok(d.subarray(867).every((b) => b === 0), 'zero padding after the last field');
    const byDisc = await conn.getProgramAccounts(GEM_FARM, { filters: [{ memcmp: { offset: 0, bytes: 'U2qzmZH87sw' } }] });
    assert.equal(byDisc.length, 1);
  });
});
