'use strict';
// The gem-farm program and the part of the gem bank it leans on, played by the node for one seeded farm.
// The farmer's road: init_farmer (farmer account and its bank vault), flash_deposit (an NFT from the
// player's token account into the vault's gem box, and staking begins), stake (the vault's gems),
// refresh_farmer / refresh_farmer_signed (rewards brought up to now), claim (accrued rewards into the
// player's token accounts), unstake (first into the cooldown, then out of it, which unlocks the vault)
// and the bank's withdraw_gem (the NFT back to the player). The reward arithmetic is in rewards.js.
//
// Accounts are laid out field by field (fixed-rate schedule = 19 bytes + 16 per tier) and zero-padded to
// the program's account lengths. Errors use Anchor's numbers (3012 AccountNotInitialized, 2006
// ConstraintSeeds, ...) and the farm's own from 6000 (FARM_ERRORS). Token movements that the program
// signs for with its PDAs are written straight into the token accounts after the shell landed; the
// player's own moves (rent, fees, a new token account) run in the shell.

const crypto = require('node:crypto');
const { PublicKey, SystemProgram } = require('@solana/web3.js');
const { ids, fixedKeypair } = require('../ids');
const spl = require('@solana/spl-token');
const { ProgramFailure } = require('../chain');
const R = require('./rewards');

const FARM_LEN = 1008;
const FARMER_LEN = 608;
const disc = (s) => crypto.createHash('sha256').update(s).digest().subarray(0, 8);
const FARM_DISC = disc('account:Farm');
const FARMER_DISC = disc('account:Farmer');
const VAULT_DISC = disc('account:Vault');
const GDR_DISC = disc('account:GemDepositReceipt');
const VAULT_LEN = 290;
const GDR_LEN = 144;
const REFRESH_FARMER = disc('global:refresh_farmer');
const IX = Object.fromEntries(['init_farmer', 'stake', 'unstake', 'claim', 'flash_deposit', 'refresh_farmer', 'refresh_farmer_signed', 'withdraw_gem']
  .map((n) => [disc(`global:${n}`).toString('hex'), n]));
// Anchor's error numbers, which the real program answers with.
const ANCHOR = {
  InstructionFallbackNotFound: 101, InstructionDidNotDeserialize: 102, ConstraintMut: 2000, ConstraintHasOne: 2001, ConstraintSigner: 2002,
  ConstraintSeeds: 2006, ConstraintAddress: 2012, AccountDiscriminatorMismatch: 3002, AccountNotInitialized: 3012,
};
const FARM_ERRORS = { NotEnoughGems: 6000, AlreadyStaked: 6001, NotStaked: 6002, MinStakingNotPassed: 6003, CooldownNotPassed: 6004, VaultLocked: 6005 };
const MESSAGES = {
  AccountNotInitialized: 'The program expected this account to be already initialized',
  ConstraintSeeds: 'A seeds constraint was violated', ConstraintAddress: 'An address constraint was violated',
  ConstraintHasOne: 'A has one constraint was violated', ConstraintSigner: 'A signer constraint was violated',
  ConstraintMut: 'A mut constraint was violated', AccountDiscriminatorMismatch: '8 byte discriminator did not match what was expected',
  NotEnoughGems: 'not enough gems in the vault or the source', AlreadyStaked: 'the farmer is staked already',
  NotStaked: 'the farmer is not staked', MinStakingNotPassed: 'the minimum staking period has not passed',
  CooldownNotPassed: 'the cooldown period has not passed', VaultLocked: 'the vault is locked while its gems are staked',
};

/** An Anchor-style failure: the number in the instruction error and the log line Anchor writes. */
function fail(name, account) {
  const code = ANCHOR[name] ?? FARM_ERRORS[name];
  const cause = account ? `AnchorError caused by account: ${account}. ` : 'AnchorError occurred. ';
  return new ProgramFailure(code, `${cause}Error Code: ${name}. Error Number: ${code}. Error Message: ${MESSAGES[name] ?? name}.`);
}

// Seeds: short texts are literal words; addresses are PublicKeys or base58 texts.
const pda = (seeds, program) => PublicKey.findProgramAddressSync(seeds.map((x) => (typeof x === 'string' && x.length < 32 ? Buffer.from(x) : new PublicKey(x).toBuffer())), program);
const farmAuthority = () => pda([ids.farm], ids.gemFarm);
const vaultAddress = (bank, identity) => pda(['vault', bank, identity], ids.gemBank);
const vaultAuthority = (vault) => pda([vault], ids.gemBank);
const gemBoxAddress = (vault, mint) => pda(['gem_box', vault, mint], ids.gemBank);
const gdrAddress = (vault, mint) => pda(['gem_deposit_receipt', vault, mint], ids.gemBank);
const rewardPotAddress = (mint) => pda(['reward_pot', ids.farm, mint], ids.gemFarm);
const treasuryAddress = () => pda(['treasury', ids.farm], ids.gemFarm);
const REWARD_B_MINT = fixedKeypair('mint/farm-glint').publicKey;

/** Appends little-endian fields to a growing buffer. */
class Writer {
  constructor() { this.parts = []; }
  bytes(b) { this.parts.push(Buffer.from(b)); return this; }
  u8(v) { return this.bytes([v]); }
  u16(v) { const b = Buffer.alloc(2); b.writeUInt16LE(v); return this.bytes(b); }
  u32(v) { const b = Buffer.alloc(4); b.writeUInt32LE(v); return this.bytes(b); }
  u64(v) { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(v) < 0n ? 0n : BigInt(v)); return this.bytes(b); }
  u128(v) { const b = Buffer.alloc(16); b.writeBigUInt64LE(BigInt(v) & 0xffffffffffffffffn); b.writeBigUInt64LE(BigInt(v) >> 64n, 8); return this.bytes(b); }
  key(k) { return this.bytes(new PublicKey(k).toBuffer()); }
  zeros(n) { return this.bytes(Buffer.alloc(n)); }
  get length() { return this.parts.reduce((n, p) => n + p.length, 0); }
  done(padTo) { const b = Buffer.concat(this.parts); return padTo ? Buffer.concat([b, Buffer.alloc(padTo - b.length)]) : b; }
}

/** FixedRateSchedule: base rate, three optional tiers, denominator. tiers: [{rewardRate, requiredTenure}|null]x3 */
function schedule(w, s) {
  w.u64(s.baseRate);
  for (let i = 0; i < 3; i++) {
    const t = s.tiers[i];
    if (t) w.u8(1).u64(t.rewardRate).u64(t.requiredTenure); else w.u8(0);
  }
  return w.u64(s.denominator);
}

function farmReward(w, r) {
  w.key(r.mint).key(r.pot).u8(r.rewardType);
  schedule(w, r.schedule).u64(r.reservedAmount).zeros(32); // FixedRateReward
  w.u128(r.variableRate).u64(r.lastUpdatedTs).u128(r.accruedPerPoint).zeros(32); // VariableRateReward
  w.u64(r.funded).u64(0).u64(r.accrued); // FundsTracker
  w.u64(r.durationSec).u64(r.rewardEndTs).u64(0); // TimeTracker
  return w.zeros(32);
}

function farmerReward(w, r) {
  w.u64(r.paidOut).u64(r.accrued);
  w.u128(r.lastRecordedAccruedPerPoint).zeros(16); // FarmerVariableRateReward
  w.u64(r.beginStakingTs).u64(r.beginScheduleTs).u64(r.lastUpdatedTs); // FarmerFixedRateReward
  schedule(w, r.promisedSchedule).u64(r.promisedDuration).zeros(16);
  return w.zeros(32);
}

/** The seeded farm's field values (timestamps in Unix seconds; amounts in base units). */
function farmState(now, rewardMint) {
  const authority = farmAuthority();
  return {
    version: 0,
    manager: fixedKeypair('farm/manager').publicKey.toBase58(),
    treasury: treasuryAddress()[0].toBase58(),
    authority: authority[0].toBase58(), authoritySeed: ids.farm.toBase58(), authorityBump: authority[1],
    bank: fixedKeypair('farm/bank').publicKey.toBase58(),
    config: { minStakingPeriodSec: 0, cooldownPeriodSec: 60, unstakingFeeLamp: 1000000 },
    farmerCount: 0, stakedFarmerCount: 0, gemsStaked: 0, rarityPointsStaked: 0, authorizedFunderCount: 1,
    // Fixed: 3 base units of the game token per NFT and second, 5 after a day of tenure.
    rewardA: {
      mint: new PublicKey(rewardMint).toBase58(), pot: rewardPotAddress(rewardMint)[0].toBase58(), rewardType: R.FIXED,
      schedule: { baseRate: 3, tiers: [{ rewardRate: 5, requiredTenure: 86400 }, null, null], denominator: 1 },
      reservedAmount: 0n, variableRate: (1n << 126n) + 5n, lastUpdatedTs: now, accruedPerPoint: 0n,
      funded: 1000000000n, refunded: 0n, accrued: 0n, durationSec: 31536000, rewardEndTs: now + 31536000,
    },
    // Variable: 1000 Glint (6 decimals) a second, shared by everything staked, for a year.
    rewardB: {
      mint: REWARD_B_MINT.toBase58(), pot: rewardPotAddress(REWARD_B_MINT)[0].toBase58(), rewardType: R.VARIABLE,
      schedule: { baseRate: 0, tiers: [null, null, null], denominator: 1 },
      reservedAmount: 0n, variableRate: 1000000000n * R.PRECISION, lastUpdatedTs: now, accruedPerPoint: 0n,
      funded: 1000000000n * 31536000n, refunded: 0n, accrued: 0n, durationSec: 31536000, rewardEndTs: now + 31536000,
    },
    maxCounts: { maxFarmers: 0, maxGems: 0, maxRarityPoints: 0 },
  };
}

function encodeFarm(f) {
  const w = new Writer().bytes(FARM_DISC).u16(f.version).key(f.manager).key(f.treasury).key(f.authority)
    .key(f.authoritySeed).u8(f.authorityBump).key(f.bank);
  w.u64(f.config.minStakingPeriodSec).u64(f.config.cooldownPeriodSec).u64(f.config.unstakingFeeLamp);
  w.u64(f.farmerCount).u64(f.stakedFarmerCount).u64(f.gemsStaked).u64(f.rarityPointsStaked).u64(f.authorizedFunderCount);
  farmReward(w, f.rewardA);
  farmReward(w, f.rewardB);
  w.u32(f.maxCounts.maxFarmers).u32(f.maxCounts.maxGems).u32(f.maxCounts.maxRarityPoints);
  w.zeros(32).zeros(16).zeros(4);
  return w.done(FARM_LEN);
}

function newFarmerReward(farmRewardState, now) {
  return {
    paidOut: 0, accrued: 0, lastRecordedAccruedPerPoint: 0n, beginStakingTs: 0, beginScheduleTs: 0, lastUpdatedTs: now,
    promisedSchedule: structuredClone(farmRewardState.schedule), promisedDuration: 0,
  };
}

function encodeFarmer(f) {
  const w = new Writer().bytes(FARMER_DISC).key(f.farm).key(f.identity).key(f.vault).u8(f.state)
    .u64(f.gemsStaked).u64(f.rarityPointsStaked).u64(f.minStakingEndsTs).u64(f.cooldownEndsTs);
  farmerReward(w, f.rewardA);
  farmerReward(w, f.rewardB);
  return w.zeros(32).done(FARMER_LEN);
}

function farmerAddress(identity) {
  return PublicKey.findProgramAddressSync([Buffer.from('farmer'), ids.farm.toBuffer(), new PublicKey(identity).toBuffer()], ids.gemFarm);
}

function encodeVault(v) {
  return new Writer().bytes(VAULT_DISC).key(v.bank).key(v.owner).key(v.creator).key(v.authority).key(v.authoritySeed)
    .u8(v.authorityBump).u8(v.locked ? 1 : 0).zeros(32).u64(v.gemBoxCount).u64(v.gemCount).u64(v.rarityPoints).done(VAULT_LEN);
}

function encodeGdr(g) {
  return new Writer().bytes(GDR_DISC).key(g.vault).key(g.gemBox).key(g.mint).u64(g.gemCount).done(GDR_LEN);
}

/** A token account's data (165 bytes, initialized). */
function tokenAccountData(mint, owner, amount) {
  const data = Buffer.alloc(spl.ACCOUNT_SIZE);
  spl.AccountLayout.encode({
    mint: new PublicKey(mint), owner: new PublicKey(owner), amount: BigInt(amount), delegateOption: 0, delegate: PublicKey.default,
    state: 1, isNativeOption: 0, isNative: 0n, delegatedAmount: 0n, closeAuthorityOption: 0, closeAuthority: PublicKey.default,
  }, data);
  return data;
}

/** Adds `delta` to a token account's amount in place (the program's signed transfers). */
function addToTokenAccount(chain, address, delta) {
  const acc = chain.getAccount(address);
  const data = Buffer.from(acc.data);
  data.writeBigUInt64LE(data.readBigUInt64LE(64) + BigInt(delta), 64);
  chain.putAccount(address, { ...acc, data });
}

function tokenAccountOf(chain, address) {
  const acc = chain.getAccount(address);
  if (!acc || !acc.owner.equals(ids.token) || acc.data.length !== spl.ACCOUNT_SIZE) return null;
  return spl.AccountLayout.decode(acc.data);
}

/** Builds the farm's stand-ins (gem farm and gem bank); they keep the decoded state between transactions. */
function createGemFarm({ rewardMint }) {
  const farmers = new Map(); // farmer address (b58) -> state
  const vaults = new Map(); // vault address (b58) -> state, with boxes: {mint b58 -> {gemBox, gdr, amount}}
  let farm = null;

  function seed(chain) {
    farm = farmState(chain.blockTime, rewardMint);
    chain.putAccount(ids.farm, { lamports: chain.minimumBalance(FARM_LEN), data: encodeFarm(farm), owner: ids.gemFarm });
    // Reward B's mint, and both pots funded (owned by the farm authority).
    const mint = Buffer.alloc(spl.MINT_SIZE);
    spl.MintLayout.encode({
      mintAuthorityOption: 0, mintAuthority: PublicKey.default, supply: farm.rewardB.funded, decimals: 6, isInitialized: true,
      freezeAuthorityOption: 0, freezeAuthority: PublicKey.default,
    }, mint);
    chain.putAccount(REWARD_B_MINT, { lamports: chain.minimumBalance(spl.MINT_SIZE), data: mint, owner: ids.token });
    const gameMint = chain.getAccount(rewardMint);
    if (gameMint) {
      const d = Buffer.from(gameMint.data);
      d.writeBigUInt64LE(d.readBigUInt64LE(36) + farm.rewardA.funded, 36);
      chain.putAccount(rewardMint, { ...gameMint, data: d });
    }
    for (const r of [farm.rewardA, farm.rewardB]) {
      chain.putAccount(r.pot, { lamports: chain.minimumBalance(spl.ACCOUNT_SIZE), data: tokenAccountData(r.mint, farm.authority, r.funded), owner: ids.token });
    }
    farmers.clear();
    vaults.clear();
  }

  const writeFarm = (chain) => { const a = chain.getAccount(ids.farm); chain.putAccount(ids.farm, { lamports: a.lamports, data: encodeFarm(farm), owner: ids.gemFarm }); };
  const writeFarmer = (chain, key, f) => { const a = chain.getAccount(key); chain.putAccount(key, { lamports: a.lamports, data: encodeFarmer(f), owner: ids.gemFarm }); };
  const writeVault = (chain, key, v) => { const a = chain.getAccount(key); chain.putAccount(key, { lamports: a.lamports, data: encodeVault(v), owner: ids.gemBank }); };

  /** Both rewards of the farm and of one farmer brought up to now (farm totals as they were). */
  function updateRewards(now, farmer) {
    for (const k of ['rewardA', 'rewardB']) {
      R.updateVariable(farm[k], now, farm.rarityPointsStaked);
      if (farmer && farmer.state === 1) R.updateFarmer(farm[k], farmer[k], now, farmer.rarityPointsStaked);
      else if (farmer) farmer[k].lastRecordedAccruedPerPoint = farm[k].accruedPerPoint;
    }
  }

  function beginStaking(now, f, v) {
    updateRewards(now, f);
    f.state = 1;
    f.gemsStaked = v.gemCount;
    f.rarityPointsStaked = v.rarityPoints;
    f.minStakingEndsTs = now + farm.config.minStakingPeriodSec;
    f.cooldownEndsTs = 0;
    farm.stakedFarmerCount += 1;
    farm.gemsStaked += f.gemsStaked;
    farm.rarityPointsStaked += f.rarityPointsStaked;
    for (const k of ['rewardA', 'rewardB']) {
      f[k].lastRecordedAccruedPerPoint = farm[k].accruedPerPoint;
      R.enrollFixed(farm[k], f[k], now, f.rarityPointsStaked);
    }
    v.locked = true;
  }

  function endStaking(now, f, skipRewards) {
    if (!skipRewards) updateRewards(now, f);
    for (const k of ['rewardA', 'rewardB']) R.unenrollFixed(farm[k], f[k], f.rarityPointsStaked);
    farm.stakedFarmerCount -= 1;
    farm.gemsStaked -= f.gemsStaked;
    farm.rarityPointsStaked -= f.rarityPointsStaked;
    f.state = 2;
    f.cooldownEndsTs = now + farm.config.cooldownPeriodSec;
  }

  // ---- checks shared by the instructions ----

  function checkFarm(chain, acc, writable = true) {
    const onChain = chain.getAccount(acc.pubkey);
    if (!onChain) throw fail('AccountNotInitialized', 'farm');
    if (!acc.pubkey.equals(ids.farm) || !onChain.owner.equals(ids.gemFarm) || !onChain.data.subarray(0, 8).equals(FARM_DISC)) throw fail('AccountDiscriminatorMismatch', 'farm');
    if (writable && !acc.isWritable) throw fail('ConstraintMut', 'farm');
  }

  function checkFarmer(chain, acc, identity, bump) {
    const [expected, found] = farmerAddress(identity);
    if (!acc.pubkey.equals(expected) || (bump !== undefined && bump !== found)) throw fail('ConstraintSeeds', 'farmer');
    const onChain = chain.getAccount(acc.pubkey);
    const f = farmers.get(acc.pubkey.toBase58());
    if (!onChain || !f) throw fail('AccountNotInitialized', 'farmer');
    if (!onChain.owner.equals(ids.gemFarm) || !onChain.data.subarray(0, 8).equals(FARMER_DISC)) throw fail('AccountDiscriminatorMismatch', 'farmer');
    if (!acc.isWritable) throw fail('ConstraintMut', 'farmer');
    return f;
  }

  function checkSigner(acc, name) { if (!acc.isSigner) throw fail('ConstraintSigner', name); }
  function checkAddress(acc, want, name) { if (!acc.pubkey.equals(new PublicKey(want))) throw fail('ConstraintAddress', name); }
  function checkVault(chain, acc, identity) {
    const [expected] = vaultAddress(farm.bank, identity);
    if (!acc.pubkey.equals(expected)) throw fail('ConstraintSeeds', 'vault');
    const v = vaults.get(acc.pubkey.toBase58());
    if (!v || !chain.getAccount(acc.pubkey)) throw fail('AccountNotInitialized', 'vault');
    return v;
  }

  /** The checks stake, flash_deposit and unstake share: the farm, the signing identity's farmer and vault, the bank, the fee wallet. */
  function checkStaker(chain, { farmAcc, farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc }, bump) {
    checkFarm(chain, farmAcc);
    checkSigner(identity, 'identity');
    const f = checkFarmer(chain, farmerAcc, identity.pubkey, bump);
    checkAddress(bank, farm.bank, 'bank');
    checkAddress(gemBank, ids.gemBank, 'gem_bank');
    checkAddress(feeAcc, ids.gemFarm, 'fee_acc');
    return { f, v: checkVault(chain, vaultAcc, identity.pubkey) };
  }

  // ---- the instructions ----

  const handlers = {
    init_farmer(ix, chain) {
      const [farmAcc, farmerAcc, identity, bank, vault, gemBank, payer, feeAcc] = ix.accounts;
      checkFarm(chain, farmAcc);
      checkSigner(identity, 'identity');
      checkSigner(payer, 'payer');
      checkAddress(bank, farm.bank, 'bank');
      checkAddress(gemBank, ids.gemBank, 'gem_bank');
      checkAddress(feeAcc, ids.gemFarm, 'fee_acc');
      const [farmerKey] = farmerAddress(identity.pubkey);
      if (!farmerAcc.pubkey.equals(farmerKey)) throw fail('ConstraintSeeds', 'farmer');
      const [vaultKey, vaultBump] = vaultAddress(farm.bank, identity.pubkey);
      if (!vault.pubkey.equals(vaultKey)) throw fail('ConstraintSeeds', 'vault');
      if (chain.getAccount(farmerKey) || chain.getAccount(vaultKey)) {
        throw new ProgramFailure(0, `Allocate: account Address { address: ${farmerKey.toBase58()}, base: None } already in use`);
      }
      return {
        shell: [
          SystemProgram.transfer({ fromPubkey: payer.pubkey, toPubkey: farmerKey, lamports: chain.minimumBalance(FARMER_LEN) }),
          SystemProgram.transfer({ fromPubkey: payer.pubkey, toPubkey: vaultKey, lamports: chain.minimumBalance(VAULT_LEN) }),
        ],
        logs: ['Instruction: InitFarmer', 'farmer and vault created'],
        apply() {
          const now = chain.blockTime;
          const [auth, authBump] = vaultAuthority(vaultKey);
          const v = {
            bank: farm.bank, owner: identity.pubkey.toBase58(), creator: identity.pubkey.toBase58(), authority: auth.toBase58(),
            authoritySeed: vaultKey.toBase58(), authorityBump: authBump, bump: vaultBump, locked: false, gemBoxCount: 0, gemCount: 0, rarityPoints: 0, boxes: {},
          };
          vaults.set(vaultKey.toBase58(), v);
          const f = {
            farm: ids.farm.toBase58(), identity: identity.pubkey.toBase58(), vault: vaultKey.toBase58(),
            state: 0, gemsStaked: 0, rarityPointsStaked: 0, minStakingEndsTs: 0, cooldownEndsTs: 0,
            rewardA: newFarmerReward(farm.rewardA, now), rewardB: newFarmerReward(farm.rewardB, now),
          };
          farmers.set(farmerKey.toBase58(), f);
          farm.farmerCount += 1;
          writeVault(chain, vaultKey, v);
          writeFarmer(chain, farmerKey, f);
          writeFarm(chain);
        },
      };
    },

    refresh_farmer(ix, chain) {
      if (ix.data.length !== 9) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, farmerAcc, identity] = ix.accounts;
      checkFarm(chain, farmAcc);
      const f = checkFarmer(chain, farmerAcc, identity.pubkey, ix.data[8]);
      return { logs: ['Instruction: RefreshFarmer'], apply: () => refresh(chain, farmerAcc.pubkey, f, false) };
    },

    refresh_farmer_signed(ix, chain) {
      if (ix.data.length !== 10) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, farmerAcc, identity] = ix.accounts;
      checkFarm(chain, farmAcc);
      checkSigner(identity, 'identity');
      const f = checkFarmer(chain, farmerAcc, identity.pubkey, ix.data[8]);
      return { logs: ['Instruction: RefreshFarmerSigned'], apply: () => refresh(chain, farmerAcc.pubkey, f, ix.data[9] === 1) };
    },

    flash_deposit(ix, chain) {
      if (ix.data.length !== 19) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, , farmerAcc, identity, bank, vaultAcc, vaultAuth, gemBox, gdr, gemSource, gemMint, , , , , gemBank, feeAcc] = ix.accounts;
      const { f, v } = checkStaker(chain, { farmAcc, farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc }, ix.data[8]);
      if (f.state === 2) throw fail('NotStaked', 'farmer');
      const amount = ix.data.readBigUInt64LE(11);
      const mint = gemMint.pubkey;
      if (!vaultAuth.pubkey.equals(new PublicKey(v.authority))) throw fail('ConstraintSeeds', 'authority');
      if (!gemBox.pubkey.equals(gemBoxAddress(vaultAcc.pubkey, mint)[0])) throw fail('ConstraintSeeds', 'gem_box');
      if (!gdr.pubkey.equals(gdrAddress(vaultAcc.pubkey, mint)[0])) throw fail('ConstraintSeeds', 'gem_deposit_receipt');
      const source = tokenAccountOf(chain, gemSource.pubkey);
      if (!source || !source.mint.equals(mint) || !source.owner.equals(identity.pubkey)) throw fail('ConstraintHasOne', 'gem_source');
      if (amount < 1n || source.amount < amount) throw fail('NotEnoughGems', 'gem_source');
      const shell = [];
      const box = v.boxes[mint.toBase58()];
      if (!box) {
        shell.push(SystemProgram.transfer({ fromPubkey: identity.pubkey, toPubkey: gemBox.pubkey, lamports: chain.minimumBalance(spl.ACCOUNT_SIZE) }));
        shell.push(SystemProgram.transfer({ fromPubkey: identity.pubkey, toPubkey: gdr.pubkey, lamports: chain.minimumBalance(GDR_LEN) }));
      }
      return {
        shell,
        logs: ['Instruction: FlashDeposit', `deposit ${amount} of ${mint.toBase58()}`],
        apply() {
          const now = chain.blockTime;
          addToTokenAccount(chain, gemSource.pubkey, -amount);
          if (!box) {
            chain.putAccount(gemBox.pubkey, { lamports: chain.getAccount(gemBox.pubkey).lamports, data: tokenAccountData(mint, v.authority, amount), owner: ids.token });
            v.boxes[mint.toBase58()] = { gemBox: gemBox.pubkey.toBase58(), gdr: gdr.pubkey.toBase58(), amount: Number(amount) };
            v.gemBoxCount += 1;
          } else {
            addToTokenAccount(chain, gemBox.pubkey, amount);
            v.boxes[mint.toBase58()].amount += Number(amount);
          }
          const b = v.boxes[mint.toBase58()];
          chain.putAccount(gdr.pubkey, { lamports: chain.getAccount(gdr.pubkey).lamports, data: encodeGdr({ vault: vaultAcc.pubkey, gemBox: gemBox.pubkey, mint, gemCount: b.amount }), owner: ids.gemBank });
          if (f.state === 1) {
            // More gems while staked: rewards so far at the old points, then a fresh promise for all of them.
            updateRewards(now, f);
            for (const k of ['rewardA', 'rewardB']) R.unenrollFixed(farm[k], f[k], f.rarityPointsStaked);
            farm.gemsStaked -= f.gemsStaked; farm.rarityPointsStaked -= f.rarityPointsStaked; farm.stakedFarmerCount -= 1;
          }
          v.gemCount += Number(amount);
          v.rarityPoints += Number(amount);
          beginStaking(now, f, v);
          writeVault(chain, vaultAcc.pubkey, v);
          writeFarmer(chain, farmerAcc.pubkey, f);
          writeFarm(chain);
        },
      };
    },

    stake(ix, chain) {
      if (ix.data.length !== 10) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, , farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc] = ix.accounts;
      const { f, v } = checkStaker(chain, { farmAcc, farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc }, ix.data[9]);
      if (f.state === 1) throw fail('AlreadyStaked', 'farmer');
      if (f.state === 2 && chain.blockTime < f.cooldownEndsTs) throw fail('CooldownNotPassed', 'farmer');
      if (v.gemCount === 0) throw fail('NotEnoughGems', 'vault');
      return {
        logs: ['Instruction: Stake'],
        apply() {
          beginStaking(chain.blockTime, f, v);
          writeVault(chain, vaultAcc.pubkey, v);
          writeFarmer(chain, farmerAcc.pubkey, f);
          writeFarm(chain);
        },
      };
    },

    unstake(ix, chain) {
      if (ix.data.length !== 12) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, , treasury, farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc] = ix.accounts;
      const { f, v } = checkStaker(chain, { farmAcc, farmerAcc, identity, bank, vaultAcc, gemBank, feeAcc }, ix.data[10]);
      checkAddress(treasury, farm.treasury, 'farm_treasury');
      const now = chain.blockTime;
      const skipRewards = ix.data[11] === 1;
      if (f.state === 0) throw fail('NotStaked', 'farmer');
      if (f.state === 1 && now < f.minStakingEndsTs) throw fail('MinStakingNotPassed', 'farmer');
      if (f.state === 2 && now < f.cooldownEndsTs) throw fail('CooldownNotPassed', 'farmer');
      const leaving = f.state === 1;
      return {
        // Leaving the staked state costs the farm's unstaking fee, paid to its treasury.
        shell: leaving && farm.config.unstakingFeeLamp > 0
          ? [SystemProgram.transfer({ fromPubkey: identity.pubkey, toPubkey: treasury.pubkey, lamports: farm.config.unstakingFeeLamp })] : [],
        logs: ['Instruction: Unstake', leaving ? 'cooldown begins' : 'cooldown over, vault unlocked'],
        apply() {
          if (leaving) {
            endStaking(now, f, skipRewards);
          } else {
            f.state = 0;
            f.gemsStaked = 0;
            f.rarityPointsStaked = 0;
            v.locked = false;
            writeVault(chain, vaultAcc.pubkey, v);
          }
          writeFarmer(chain, farmerAcc.pubkey, f);
          writeFarm(chain);
        },
      };
    },

    claim(ix, chain) {
      if (ix.data.length !== 12) throw fail('InstructionDidNotDeserialize');
      const [farmAcc, , farmerAcc, identity, potA, mintA, destA, potB, mintB, destB] = ix.accounts;
      checkFarm(chain, farmAcc);
      checkSigner(identity, 'identity');
      const f = checkFarmer(chain, farmerAcc, identity.pubkey, ix.data[9]);
      const pays = [[farm.rewardA, potA, mintA, destA, 'A'], [farm.rewardB, potB, mintB, destB, 'B']];
      const shell = [];
      for (const [r, pot, mint, dest, name] of pays) {
        checkAddress(pot, r.pot, `reward_${name.toLowerCase()}_pot`);
        checkAddress(mint, r.mint, `reward_${name.toLowerCase()}_mint`);
        const ata = spl.getAssociatedTokenAddressSync(mint.pubkey, identity.pubkey, true);
        if (!dest.pubkey.equals(ata)) throw fail('ConstraintSeeds', `reward_${name.toLowerCase()}_destination`);
        if (!chain.getAccount(ata)) shell.push(spl.createAssociatedTokenAccountIdempotentInstruction(identity.pubkey, ata, identity.pubkey, mint.pubkey));
      }
      return {
        shell,
        logs: ['Instruction: Claim'],
        apply() {
          updateRewards(chain.blockTime, f);
          for (const [r, pot, , dest, name] of pays) {
            const k = `reward${name}`;
            const amount = R.claimable(f[k]);
            if (amount <= 0n) continue;
            addToTokenAccount(chain, pot.pubkey, -amount);
            addToTokenAccount(chain, dest.pubkey, amount);
            f[k].paidOut = BigInt(f[k].paidOut) + amount;
            r.paid = (r.paid ?? 0n) + amount;
          }
          writeFarmer(chain, farmerAcc.pubkey, f);
          writeFarm(chain);
        },
      };
    },
  };

  function refresh(chain, farmerKey, f, reenroll) {
    const now = chain.blockTime;
    updateRewards(now, f);
    if (reenroll && f.state === 1) {
      // A fixed promise that ran out is renewed from now.
      for (const k of ['rewardA', 'rewardB']) {
        const fr = f[k];
        if (farm[k].rewardType === R.FIXED && now >= fr.beginScheduleTs + fr.promisedDuration) R.enrollFixed(farm[k], fr, now, f.rarityPointsStaked);
      }
    }
    writeFarmer(chain, farmerKey, f);
    writeFarm(chain);
  }

  function plan(ix, chain) {
    if (ix.data.length < 8) throw fail('InstructionFallbackNotFound');
    const name = IX[ix.data.subarray(0, 8).toString('hex')];
    if (!name || !handlers[name]) throw new ProgramFailure(ANCHOR.InstructionFallbackNotFound, 'this instruction is not played by this node');
    const needed = { init_farmer: 9, refresh_farmer: 3, refresh_farmer_signed: 3, flash_deposit: 17, stake: 9, unstake: 10, claim: 14 }[name];
    if (ix.accounts.length < needed) throw new ProgramFailure('NotEnoughAccountKeys');
    return handlers[name](ix, chain);
  }

  // The gem bank's withdraw_gem: gems out of an unlocked vault to the owner's token account.
  //   data = discriminator + bump_auth, bump_gem_box, bump_gdr (1 byte each) + amount u64   (19 bytes)
  //   accounts = [bank, vault (w), owner (w, s), authority, gem_box (w), gem_deposit_receipt (w),
  //               gem_destination (w), gem_mint, receiver (w), token, associated token, system, rent]
  function planBank(ix, chain) {
    if (ix.data.length < 8 || IX[ix.data.subarray(0, 8).toString('hex')] !== 'withdraw_gem') {
      throw new ProgramFailure(ANCHOR.InstructionFallbackNotFound, 'only withdraw_gem is played by this node');
    }
    if (ix.data.length !== 19) throw fail('InstructionDidNotDeserialize');
    if (ix.accounts.length < 13) throw new ProgramFailure('NotEnoughAccountKeys');
    const [bank, vaultAcc, owner, authority, gemBox, gdr, dest, gemMint, receiver] = ix.accounts;
    checkSigner(owner, 'owner');
    checkAddress(bank, farm.bank, 'bank');
    const v = checkVault(chain, vaultAcc, owner.pubkey);
    if (v.locked) throw fail('VaultLocked', 'vault');
    checkAddress(authority, v.authority, 'authority');
    const mint = gemMint.pubkey;
    const box = v.boxes[mint.toBase58()];
    if (!box || !gemBox.pubkey.equals(new PublicKey(box.gemBox))) throw fail('ConstraintSeeds', 'gem_box');
    if (!gdr.pubkey.equals(new PublicKey(box.gdr))) throw fail('ConstraintSeeds', 'gem_deposit_receipt');
    const amount = Number(ix.data.readBigUInt64LE(11));
    if (amount < 1 || amount > box.amount) throw fail('NotEnoughGems', 'gem_box');
    const ata = spl.getAssociatedTokenAddressSync(mint, owner.pubkey, true);
    if (!dest.pubkey.equals(ata)) throw fail('ConstraintSeeds', 'gem_destination');
    return {
      shell: chain.getAccount(ata) ? [] : [spl.createAssociatedTokenAccountIdempotentInstruction(owner.pubkey, ata, owner.pubkey, mint)],
      logs: ['Instruction: WithdrawGem'],
      apply() {
        addToTokenAccount(chain, ata, amount);
        box.amount -= amount;
        v.gemCount -= amount;
        v.rarityPoints -= amount;
        if (box.amount === 0) {
          // Empty box and receipt are closed; their rent goes to the receiver.
          const back = chain.getAccount(gemBox.pubkey).lamports + chain.getAccount(gdr.pubkey).lamports;
          chain.putAccount(gemBox.pubkey, { lamports: 0 });
          chain.putAccount(gdr.pubkey, { lamports: 0 });
          const r = chain.getAccount(receiver.pubkey);
          chain.putAccount(receiver.pubkey, { ...(r || { data: Buffer.alloc(0), owner: ids.system }), lamports: (r ? r.lamports : 0n) + back });
          delete v.boxes[mint.toBase58()];
          v.gemBoxCount -= 1;
        } else {
          addToTokenAccount(chain, gemBox.pubkey, -amount);
          chain.putAccount(gdr.pubkey, { lamports: chain.getAccount(gdr.pubkey).lamports, data: encodeGdr({ vault: vaultAcc.pubkey, gemBox: gemBox.pubkey, mint, gemCount: box.amount }), owner: ids.gemBank });
        }
        writeVault(chain, vaultAcc.pubkey, v);
      },
    };
  }

  return {
    emulators: [{ name: 'gem-farm', programId: ids.gemFarm, plan }, { name: 'gem-bank', programId: ids.gemBank, plan: planBank }],
    seed,
    describe: () => ({
      farm: ids.farm.toBase58(), bank: farm.bank, feeWallet: ids.gemFarm.toBase58(), treasury: farm.treasury,
      rewardA: { mint: farm.rewardA.mint, pot: farm.rewardA.pot }, rewardB: { mint: farm.rewardB.mint, pot: farm.rewardB.pot },
    }),
    // Snapshots carry the decoded state along with the runtime's.
    save: () => ({ farm: structuredClone(farm), farmers: structuredClone([...farmers]), vaults: structuredClone([...vaults]) }),
    load: (s) => {
      farm = s.farm;
      farmers.clear(); for (const [k, v] of s.farmers) farmers.set(k, v);
      vaults.clear(); for (const [k, v] of s.vaults) vaults.set(k, v);
    },
  };
}

module.exports = {
  createGemFarm, encodeFarm, encodeFarmer, farmState, farmerAddress, vaultAddress, vaultAuthority, gemBoxAddress, gdrAddress,
  rewardPotAddress, treasuryAddress, schedule, Writer, FARM_LEN, FARMER_LEN, FARM_DISC, FARMER_DISC, REFRESH_FARMER, FARM_ERRORS, REWARD_B_MINT,
};
