'use strict';
// The gem farm the node plays: a new player's road (init_farmer, flash_deposit, refresh, claim, unstake
// through the cooldown, the bank's withdraw_gem) on the seeded farm, the program's refusals, and the
// reward arithmetic over a table of times.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');
const { startNode, rpc, admin, closeConnection } = require('../testkit/helpers');
const R = require('../src/emulated/rewards');

const FARM_PROGRAM = new web3.PublicKey('farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE');
const BANK_PROGRAM = new web3.PublicKey('bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m');
const FARM = new web3.PublicKey('HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac');
const SYSVAR_RENT = new web3.PublicKey('SysvarRent111111111111111111111111111111111');
const disc = (name) => crypto.createHash('sha256').update(`global:${name}`).digest().subarray(0, 8);
const pda = (seeds, program) => web3.PublicKey.findProgramAddressSync(seeds.map((s) => (typeof s === 'string' ? Buffer.from(s) : s.toBuffer())), program);
const w = (pubkey) => ({ pubkey, isWritable: true, isSigner: false });
const r = (pubkey) => ({ pubkey, isWritable: false, isSigner: false });
const ws = (pubkey) => ({ pubkey, isWritable: true, isSigner: true });
const ix = (programId, name, keys, args = []) => new web3.TransactionInstruction({ programId, keys, data: Buffer.concat([disc(name), Buffer.from(args)]) });
const u64 = (n) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(n)); return [...b]; };

/** The farmer's state and reward fields read from its account (no tiers in reward B's schedule). */
function readFarmer(data) {
  const rewardA = 137; // a FarmerReward with a one-tier schedule is 35 + 128 = 163 bytes
  const rewardB = rewardA + 163;
  return {
    state: data[104], gems: data.readBigUInt64LE(105), cooldownEndsTs: Number(data.readBigUInt64LE(129)),
    accruedA: data.readBigUInt64LE(rewardA + 8), paidA: data.readBigUInt64LE(rewardA), accruedB: data.readBigUInt64LE(rewardB + 8),
    // Reward A's fixed-rate clock: when staking began and when the farmer was last brought up to date.
    beginStakingTsA: data.readBigUInt64LE(rewardA + 48), lastUpdatedTsA: data.readBigUInt64LE(rewardA + 64),
  };
}

test('gem farm: a player stakes an NFT, earns, claims and takes it back', async (t) => {
  const node = await startNode(['--seed', '0']);
  const conn = new web3.Connection(node.urls.rpc, 'confirmed');
  t.after(async () => { closeConnection(conn); await node.stop(); if (process.env.DEBUG_NODE) process.stderr.write(node.stderr()); });
  const player = web3.Keypair.generate();
  await conn.confirmTransaction(await conn.requestAirdrop(player.publicKey, 5e9), 'confirmed');
  const [nft] = (await admin(node.urls, 'POST', '/admin/seed', { owner: player.publicKey.toBase58(), count: 1 })).body.nfts;
  const { farm: info } = (await admin(node.urls, 'GET', '/admin/collection')).body;
  const mint = new web3.PublicKey(nft.mint);
  const bank = new web3.PublicKey(info.bank);
  const [farmer, bumpFarmer] = pda(['farmer', FARM, player.publicKey], FARM_PROGRAM);
  const [farmAuth, bumpAuth] = pda([FARM], FARM_PROGRAM);
  const [treasury, bumpTreasury] = pda(['treasury', FARM], FARM_PROGRAM);
  const [vault] = pda(['vault', bank, player.publicKey], BANK_PROGRAM);
  const [vaultAuth, bumpVaultAuth] = pda([vault], BANK_PROGRAM);
  const [gemBox, bumpBox] = pda(['gem_box', vault, mint], BANK_PROGRAM);
  const [gdr, bumpGdr] = pda(['gem_deposit_receipt', vault, mint], BANK_PROGRAM);
  const [rarity, bumpRarity] = pda(['gem_rarity', bank, mint], BANK_PROGRAM);
  const fee = FARM_PROGRAM; // the farm's fee wallet on this node
  const mintA = new web3.PublicKey(info.rewardA.mint);
  const mintB = new web3.PublicKey(info.rewardB.mint);
  const ataA = spl.getAssociatedTokenAddressSync(mintA, player.publicKey);
  const ataB = spl.getAssociatedTokenAddressSync(mintB, player.publicKey);

  const refresh = (bump = bumpFarmer) => ix(FARM_PROGRAM, 'refresh_farmer', [w(FARM), w(farmer), r(player.publicKey)], [bump]);
  const initFarmer = ix(FARM_PROGRAM, 'init_farmer', [w(FARM), w(farmer), { pubkey: player.publicKey, isWritable: false, isSigner: true }, w(bank), w(vault), r(BANK_PROGRAM), ws(player.publicKey), w(fee), r(web3.SystemProgram.programId)]);
  const flashDeposit = ix(FARM_PROGRAM, 'flash_deposit', [
    w(FARM), r(farmAuth), w(farmer), ws(player.publicKey), r(bank), w(vault), r(vaultAuth), w(gemBox), w(gdr), w(new web3.PublicKey(nft.tokenAccount)),
    r(mint), r(rarity), r(spl.TOKEN_PROGRAM_ID), r(web3.SystemProgram.programId), r(SYSVAR_RENT), r(BANK_PROGRAM), w(fee),
  ], [bumpFarmer, bumpVaultAuth, bumpRarity, ...u64(1)]);
  const unstake = () => ix(FARM_PROGRAM, 'unstake', [w(FARM), r(farmAuth), w(treasury), w(farmer), ws(player.publicKey), r(bank), w(vault), r(BANK_PROGRAM), w(fee), r(web3.SystemProgram.programId)],
    [bumpAuth, bumpTreasury, bumpFarmer, 0]);
  const claim = () => ix(FARM_PROGRAM, 'claim', [
    w(FARM), r(farmAuth), w(farmer), ws(player.publicKey), w(new web3.PublicKey(info.rewardA.pot)), r(mintA), w(ataA), w(new web3.PublicKey(info.rewardB.pot)), r(mintB), w(ataB),
    r(spl.TOKEN_PROGRAM_ID), r(spl.ASSOCIATED_TOKEN_PROGRAM_ID), r(web3.SystemProgram.programId), r(SYSVAR_RENT),
  ], [bumpAuth, bumpFarmer, 0, 0]);
  const withdraw = ix(BANK_PROGRAM, 'withdraw_gem', [
    r(bank), w(vault), ws(player.publicKey), r(vaultAuth), w(gemBox), w(gdr), w(new web3.PublicKey(nft.tokenAccount)), r(mint), w(player.publicKey),
    r(spl.TOKEN_PROGRAM_ID), r(spl.ASSOCIATED_TOKEN_PROGRAM_ID), r(web3.SystemProgram.programId), r(SYSVAR_RENT),
  ], [bumpVaultAuth, bumpBox, bumpGdr, ...u64(1)]);

  let sends = 0;
  const send = async (...ixs) => {
    // A limit of its own keeps a repeated instruction from being the very same transaction.
    const tx = new web3.Transaction().add(web3.ComputeBudgetProgram.setComputeUnitLimit({ units: 400000 + sends++ }), ...ixs);
    tx.recentBlockhash = (await conn.getLatestBlockhash()).blockhash;
    tx.feePayer = player.publicKey;
    tx.sign(player);
    return rpc(node.urls.rpc, 'sendTransaction', [tx.serialize().toString('base64'), { encoding: 'base64' }]);
  };
  const ok = async (...ixs) => {
    const res = await send(...ixs);
    assert.equal(typeof res.result, 'string', JSON.stringify(res.error));
    await conn.confirmTransaction(res.result, 'confirmed');
  };
  const refusal = async (...ixs) => (await send(...ixs)).error.data;
  const farmerNow = async () => readFarmer((await conn.getAccountInfo(farmer, 'processed')).data);
  const tokens = async (a) => (await conn.getTokenAccountBalance(a, 'processed')).value.amount;
  const advance = (sec) => admin(node.urls, 'POST', '/admin/clock', { advanceSec: sec });

  await t.test('a missing farmer is refused as the program refuses it', async () => {
    const d = await refusal(refresh());
    assert.deepEqual(d.err, { InstructionError: [1, { Custom: 3012 }] });
    assert.ok(d.logs.some((l) => l.includes('AnchorError caused by account: farmer. Error Code: AccountNotInitialized. Error Number: 3012')));
    assert.equal(await conn.getAccountInfo(farmer), null);
  });

  await t.test('init_farmer makes the farmer and its vault; a second one is refused', async () => {
    await ok(initFarmer);
    assert.equal((await farmerNow()).state, 0);
    assert.equal((await conn.getAccountInfo(vault)).owner.toBase58(), BANK_PROGRAM.toBase58());
    assert.equal((await refusal(initFarmer)).err.InstructionError[1].Custom, 0);
    await ok(refresh()); // works once the farmer exists
  });

  await t.test('flash_deposit moves the NFT into the vault and starts staking', async () => {
    await ok(flashDeposit);
    assert.equal(await tokens(new web3.PublicKey(nft.tokenAccount)), '0');
    assert.equal(await tokens(gemBox), '1');
    const f = await farmerNow();
    assert.deepEqual([f.state, f.gems], [1, 1n]);
    assert.equal((await refusal(withdraw)).err.InstructionError[1].Custom, 6005, 'a staked vault is locked');
  });

  await t.test('rewards accrue with time and are claimed into token accounts', async () => {
    await advance(100);
    await ok(refresh());
    const f = await farmerNow();
    // The node's seconds from the deposit to the refresh: the 100 advanced plus whatever the wall clock took.
    const staked = f.lastUpdatedTsA - f.beginStakingTsA;
    assert.ok(staked >= 100n, `${staked}`);
    // Reward A: 3 per second for one NFT; reward B: the whole variable rate (1e9 a second), as the only staker.
    assert.equal(f.accruedA, 3n * staked);
    assert.equal(f.accruedB, 1000000000n * staked);
    const before = BigInt(await tokens(ataA)); // the demo gift of game tokens
    await ok(claim());
    const paid = await farmerNow();
    assert.equal(BigInt(await tokens(ataA)) - before, paid.paidA);
    assert.ok(paid.paidA >= f.accruedA);
    assert.ok(BigInt(await tokens(ataB)) >= f.accruedB);
  });

  await t.test('unstake: cooldown first, the NFT comes back once it is over', async () => {
    await ok(unstake());
    const cooling = await farmerNow();
    assert.equal(cooling.state, 2);
    assert.equal((await refusal(unstake())).err.InstructionError[1].Custom, 6004, 'still cooling down');
    await advance(61);
    await ok(unstake());
    assert.equal((await farmerNow()).state, 0);
    await ok(withdraw);
    assert.equal(await tokens(new web3.PublicKey(nft.tokenAccount)), '1');
    assert.equal(await conn.getAccountInfo(gemBox), null);
  });

  await t.test('wrong accounts are refused with Anchor numbers', async () => {
    const badFee = ix(FARM_PROGRAM, 'stake', [w(FARM), r(farmAuth), w(farmer), ws(player.publicKey), r(bank), w(vault), r(BANK_PROGRAM), w(player.publicKey), r(web3.SystemProgram.programId)], [bumpAuth, bumpFarmer]);
    assert.equal((await refusal(badFee)).err.InstructionError[1].Custom, 2012);
    assert.equal((await refusal(refresh(bumpFarmer === 255 ? 254 : 255))).err.InstructionError[1].Custom, 2006);
    assert.equal((await refusal(new web3.TransactionInstruction({ programId: FARM_PROGRAM, keys: refresh().keys, data: Buffer.alloc(9) }))).err.InstructionError[1].Custom, 101);
  });
});

test('reward arithmetic over a table of times', async (t) => {
  const schedule = { baseRate: 3, tiers: [{ rewardRate: 5, requiredTenure: 100 }, { rewardRate: 8, requiredTenure: 200 }, null], denominator: 2 };
  const fixedFarm = (funded) => ({ rewardType: R.FIXED, schedule, reservedAmount: 0n, accrued: 0n, funded, refunded: 0n, rewardEndTs: 1000 + 500 });
  const farmerReward = () => ({ paidOut: 0n, accrued: 0n, lastRecordedAccruedPerPoint: 0n, beginStakingTs: 0, beginScheduleTs: 0, lastUpdatedTs: 0, promisedSchedule: schedule, promisedDuration: 0 });

  await t.test('fixed rate: tiers by tenure, the denominator, the promise ending', () => {
    // [seconds staked, rarity points, accrued]: (3 per s to 100, 5 to 200, 8 after) x points / 2
    const cases = [[0, 1, 0n], [10, 1, 15n], [100, 1, 150n], [150, 1, 275n], [250, 2, 1200n], [500, 1, 1600n], [900, 1, 1600n]];
    for (const [sec, points, want] of cases) {
      const farm = fixedFarm(10n ** 12n);
      const f = farmerReward();
      R.enrollFixed(farm, f, 1000, points);
      assert.equal(f.promisedDuration, 500, 'up to the end of the reward');
      R.updateFarmer(farm, f, 1000 + sec, points);
      assert.equal(f.accrued, want, `${sec} s x ${points}`);
      assert.equal(farm.reservedAmount + farm.accrued, R.scheduleAmount(schedule, 0, 500, points), 'reserved + accrued = the whole promise');
    }
  });

  await t.test('fixed rate: a promise is cut to what the funds cover, and unstaking gives back the rest', () => {
    const farm = fixedFarm(150n); // covers 100 s for one point
    const f = farmerReward();
    R.enrollFixed(farm, f, 1000, 1);
    assert.equal(f.promisedDuration, 100);
    R.updateFarmer(farm, f, 1040, 1);
    R.unenrollFixed(farm, f, 1);
    assert.deepEqual([f.accrued, farm.reservedAmount, R.unreserved(farm)], [60n, 0n, 90n]);
  });

  await t.test('variable rate: shared by staked points, nothing after the end', () => {
    const rate = 1000n * R.PRECISION; // 1000 a second for the whole farm
    // [farm's points, seconds, farmer's points, accrued]
    const cases = [[1, 10, 1, 10000n], [4, 10, 1, 2500n], [4, 10, 3, 7500n], [3, 1, 1, 333n], [1, 600, 1, 500000n], [0, 10, 0, 0n]];
    for (const [farmPoints, sec, points, want] of cases) {
      const farm = { rewardType: R.VARIABLE, variableRate: rate, lastUpdatedTs: 1000, accruedPerPoint: 0n, rewardEndTs: 1500, accrued: 0n };
      const f = farmerReward();
      R.updateVariable(farm, 1000 + sec, farmPoints);
      R.updateFarmer(farm, f, 1000 + sec, points);
      assert.equal(f.accrued, want, `${farmPoints} points, ${sec} s`);
    }
  });
});
