'use strict';
// The gem-farm program, played by the node for one seeded farm. Only refresh_farmer is accepted:
//   data = 8-byte discriminator (sha256("global:refresh_farmer")[0..8]) + farmer bump   (9 bytes)
//   accounts = [farm (w), farmer (w), identity]
// The farmer account is the PDA of ("farmer", farm, identity). A missing farmer is created (rent from the
// fee payer) in the Unstaked state; an existing one has its reward clocks moved to now. Accounts are laid
// out field by field (fixed-rate schedule = 19 bytes + 16 per tier) and zero-padded to the real program's
// account lengths.

const crypto = require('node:crypto');
const { PublicKey, SystemProgram } = require('@solana/web3.js');
const { ids, fixedKeypair } = require('../ids');
const { ProgramFailure } = require('../chain');

const FARM_LEN = 1008;
const FARMER_LEN = 608;
const disc = (s) => crypto.createHash('sha256').update(s).digest().subarray(0, 8);
const FARM_DISC = disc('account:Farm');
const FARMER_DISC = disc('account:Farmer');
const REFRESH_FARMER = disc('global:refresh_farmer');
// Anchor's error numbers, which the real program answers with.
const ANCHOR = { InstructionFallbackNotFound: 101, InstructionDidNotDeserialize: 102, ConstraintSeeds: 2006, AccountDiscriminatorMismatch: 3002 };

/** Appends little-endian fields to a growing buffer. */
class Writer {
  constructor() { this.parts = []; }
  bytes(b) { this.parts.push(Buffer.from(b)); return this; }
  u8(v) { return this.bytes([v]); }
  u16(v) { const b = Buffer.alloc(2); b.writeUInt16LE(v); return this.bytes(b); }
  u32(v) { const b = Buffer.alloc(4); b.writeUInt32LE(v); return this.bytes(b); }
  u64(v) { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(v)); return this.bytes(b); }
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

/** The seeded farm's field values (timestamps in Unix seconds). */
function farmState(now, rewardMint) {
  const authority = PublicKey.findProgramAddressSync([ids.farm.toBuffer()], ids.gemFarm);
  return {
    version: 0,
    manager: fixedKeypair('farm/manager').publicKey.toBase58(),
    treasury: PublicKey.findProgramAddressSync([Buffer.from('treasury'), ids.farm.toBuffer()], ids.gemFarm)[0].toBase58(),
    authority: authority[0].toBase58(), authoritySeed: ids.farm.toBase58(), authorityBump: authority[1],
    bank: fixedKeypair('farm/bank').publicKey.toBase58(),
    config: { minStakingPeriodSec: 0, cooldownPeriodSec: 60, unstakingFeeLamp: 1000000 },
    farmerCount: 0, stakedFarmerCount: 0, gemsStaked: 0, rarityPointsStaked: 0, authorizedFunderCount: 1,
    rewardA: {
      mint: new PublicKey(rewardMint).toBase58(),
      pot: PublicKey.findProgramAddressSync([Buffer.from('reward_pot'), ids.farm.toBuffer(), new PublicKey(rewardMint).toBuffer()], ids.gemFarm)[0].toBase58(),
      rewardType: 1, // Fixed
      schedule: { baseRate: 3, tiers: [{ rewardRate: 5, requiredTenure: 86400 }, null, null], denominator: 1 },
      reservedAmount: 0, variableRate: 0n, lastUpdatedTs: now, accruedPerPoint: 0n,
      funded: 1000000000, accrued: 0, durationSec: 31536000, rewardEndTs: now + 31536000,
    },
    rewardB: {
      mint: PublicKey.default.toBase58(), pot: PublicKey.default.toBase58(), rewardType: 0, // Variable, unfunded
      schedule: { baseRate: 0, tiers: [null, null, null], denominator: 1 },
      reservedAmount: 0, variableRate: 0n, lastUpdatedTs: now, accruedPerPoint: 0n,
      funded: 0, accrued: 0, durationSec: 0, rewardEndTs: 0,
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

/** Builds the emulator; it keeps the farm's decoded state so that refreshes can rewrite it. */
function createGemFarm({ rewardMint }) {
  const farmers = new Map(); // farmer address (b58) -> state
  let farm = null;

  function seed(chain) {
    farm = farmState(chain.blockTime, rewardMint);
    const data = encodeFarm(farm);
    chain.putAccount(ids.farm, { lamports: chain.minimumBalance(FARM_LEN), data, owner: ids.gemFarm });
    farmers.clear();
  }

  function plan(ix, chain) {
    if (ix.data.length < 8) throw new ProgramFailure(ANCHOR.InstructionFallbackNotFound, 'no discriminator');
    if (!ix.data.subarray(0, 8).equals(REFRESH_FARMER)) throw new ProgramFailure(ANCHOR.InstructionFallbackNotFound, 'only refresh_farmer is played by this node');
    if (ix.data.length !== 9) throw new ProgramFailure(ANCHOR.InstructionDidNotDeserialize, 'refresh_farmer takes one bump byte');
    if (ix.accounts.length < 3) throw new ProgramFailure('NotEnoughAccountKeys');
    const [farmAcc, farmerAcc, identity] = ix.accounts;
    const onChain = chain.getAccount(farmAcc.pubkey);
    if (!farmAcc.pubkey.equals(ids.farm) || !onChain || !onChain.owner.equals(ids.gemFarm) || !onChain.data.subarray(0, 8).equals(FARM_DISC)) {
      throw new ProgramFailure(ANCHOR.AccountDiscriminatorMismatch, 'not the seeded farm');
    }
    if (!farmAcc.isWritable || !farmerAcc.isWritable) throw new ProgramFailure('InvalidArgument', 'farm and farmer must be writable');
    const bump = ix.data[8];
    let expected = null;
    try {
      expected = PublicKey.createProgramAddressSync([Buffer.from('farmer'), ids.farm.toBuffer(), identity.pubkey.toBuffer(), Buffer.from([bump])], ids.gemFarm);
    } catch (e) { /* bump on the curve: a seeds error below */ }
    if (!expected || !expected.equals(farmerAcc.pubkey)) throw new ProgramFailure(ANCHOR.ConstraintSeeds, 'farmer is not the PDA of (farmer, farm, identity)');
    const existing = chain.getAccount(farmerAcc.pubkey);
    const key = farmerAcc.pubkey.toBase58();
    const payer = ix.feePayer;
    const shell = [];
    if (!existing) {
      shell.push(SystemProgram.transfer({ fromPubkey: payer, toPubkey: farmerAcc.pubkey, lamports: chain.minimumBalance(FARMER_LEN) }));
    } else if (!existing.owner.equals(ids.gemFarm) || !existing.data.subarray(0, 8).equals(FARMER_DISC)) {
      throw new ProgramFailure(ANCHOR.AccountDiscriminatorMismatch, 'farmer account holds something else');
    }
    return {
      shell,
      logs: ['Instruction: RefreshFarmer'],
      apply() {
        const now = chain.blockTime;
        let f = farmers.get(key);
        if (!f) {
          f = {
            farm: ids.farm.toBase58(), identity: identity.pubkey.toBase58(),
            vault: PublicKey.findProgramAddressSync([Buffer.from('vault'), new PublicKey(farm.bank).toBuffer(), identity.pubkey.toBuffer()], ids.gemBank)[0].toBase58(),
            state: 0, gemsStaked: 0, rarityPointsStaked: 0, minStakingEndsTs: 0, cooldownEndsTs: 0,
            rewardA: newFarmerReward(farm.rewardA, now), rewardB: newFarmerReward(farm.rewardB, now),
          };
          farmers.set(key, f);
          farm.farmerCount += 1;
        }
        f.rewardA.lastUpdatedTs = now;
        f.rewardB.lastUpdatedTs = now;
        farm.rewardA.lastUpdatedTs = now;
        farm.rewardB.lastUpdatedTs = now;
        const acc = chain.getAccount(farmerAcc.pubkey);
        chain.putAccount(farmerAcc.pubkey, { lamports: acc.lamports, data: encodeFarmer(f), owner: ids.gemFarm });
        const fa = chain.getAccount(ids.farm);
        chain.putAccount(ids.farm, { lamports: fa.lamports, data: encodeFarm(farm), owner: ids.gemFarm });
      },
    };
  }

  return {
    name: 'gem-farm', programId: ids.gemFarm, plan, seed,
    // Snapshots carry the decoded state along with the runtime's.
    save: () => ({ farm: structuredClone(farm), farmers: structuredClone([...farmers]) }),
    load: (s) => { farm = s.farm; farmers.clear(); for (const [k, v] of s.farmers) farmers.set(k, v); },
  };
}

module.exports = {
  createGemFarm, encodeFarm, encodeFarmer, farmState, farmerAddress, schedule, Writer,
  FARM_LEN, FARMER_LEN, FARM_DISC, FARMER_DISC, REFRESH_FARMER,
};
