'use strict';
// The reward arithmetic of the gem farm, on the decoded farm and farmer records (times in Unix seconds,
// amounts in the reward mint's base units as bigints).
//
// Variable rate: the farm's RewardRate is the amount paid per second to all staked rarity points together,
// as a fixed-point number with 15 decimal places (PRECISION). Between two updates every staked rarity
// point earns elapsed × rate / farm's staked points, summed into AccruedRewardPerRarityPoint; a farmer
// earns (that sum − the sum it last recorded) × its own rarity points. Nothing accrues after RewardEndTs.
//
// Fixed rate: a farmer who starts staking is promised the farm's schedule for a duration (up to the
// reward's end, cut down until the funds not yet reserved cover it), and the farm reserves the whole
// promise. The schedule pays BaseRate per rarity point and second, then from RequiredTenure seconds of
// tenure on each present tier its RewardRate, all divided by Denominator.

const PRECISION = 10n ** 15n;
const VARIABLE = 0;
const FIXED = 1;

const big = (v) => BigInt(v);

/** Amount a schedule pays `rarityPoints` for the tenure interval [from, to) (seconds since enrolment). */
function scheduleAmount(schedule, from, to, rarityPoints) {
  if (to <= from || rarityPoints <= 0) return 0n;
  const steps = [{ start: 0, rate: schedule.baseRate }];
  for (const t of schedule.tiers) if (t) steps.push({ start: t.requiredTenure, rate: t.rewardRate });
  let total = 0n;
  for (let i = 0; i < steps.length; i++) {
    const segEnd = i + 1 < steps.length ? steps[i + 1].start : Infinity;
    const overlap = Math.min(to, segEnd) - Math.max(from, steps[i].start);
    if (overlap > 0) total += big(steps[i].rate) * big(overlap);
  }
  const denominator = big(schedule.denominator || 1);
  return (total * big(rarityPoints)) / denominator;
}

/** Funds of a farm reward that are neither paid, accrued nor promised. */
function unreserved(reward) {
  return big(reward.funded) - big(reward.refunded ?? 0) - big(reward.accrued) - big(reward.reservedAmount);
}

/** Brings a farm's variable reward up to `now` (the staked points are the farm's before this change). */
function updateVariable(reward, now, farmRarityPoints) {
  if (reward.rewardType !== VARIABLE) return;
  const upper = Math.min(now, reward.rewardEndTs);
  if (upper > reward.lastUpdatedTs && farmRarityPoints > 0) {
    reward.accruedPerPoint += (big(upper - reward.lastUpdatedTs) * reward.variableRate) / big(farmRarityPoints);
  }
  if (upper > reward.lastUpdatedTs) reward.lastUpdatedTs = upper;
}

/**
 * Brings one farmer's share of one reward up to `now`: variable accrual from the farm's per-point sum,
 * fixed accrual from its promised schedule. Returns the newly accrued amount.
 */
function updateFarmer(farmReward, farmerReward, now, rarityPoints) {
  let newly = 0n;
  if (farmReward.rewardType === VARIABLE) {
    newly = ((farmReward.accruedPerPoint - farmerReward.lastRecordedAccruedPerPoint) * big(rarityPoints)) / PRECISION;
    farmerReward.lastRecordedAccruedPerPoint = farmReward.accruedPerPoint;
  } else {
    const f = farmerReward;
    if (f.beginScheduleTs > 0) {
      const end = Math.min(now, f.beginScheduleTs + f.promisedDuration);
      if (end > f.lastUpdatedTs) {
        newly = scheduleAmount(f.promisedSchedule, f.lastUpdatedTs - f.beginScheduleTs, end - f.beginScheduleTs, rarityPoints);
        f.lastUpdatedTs = end;
        farmReward.reservedAmount = big(farmReward.reservedAmount) - newly;
      }
    }
  }
  if (newly < 0n) newly = 0n;
  farmerReward.accrued = big(farmerReward.accrued) + newly;
  farmReward.accrued = big(farmReward.accrued) + newly;
  return newly;
}

/** Promises a farmer that starts staking at `now` the farm's fixed schedule; reserves it. */
function enrollFixed(farmReward, farmerReward, now, rarityPoints) {
  const f = farmerReward;
  f.beginStakingTs = now;
  f.beginScheduleTs = now;
  f.lastUpdatedTs = now;
  f.promisedSchedule = structuredClone(farmReward.schedule);
  if (farmReward.rewardType !== FIXED) { f.promisedDuration = 0; return; }
  let duration = Math.max(0, farmReward.rewardEndTs - now);
  const available = unreserved(farmReward);
  if (scheduleAmount(f.promisedSchedule, 0, duration, rarityPoints) > available) {
    // The longest duration the funds cover (the amount only grows with the duration).
    let lo = 0; let hi = duration;
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      if (scheduleAmount(f.promisedSchedule, 0, mid, rarityPoints) <= available) lo = mid; else hi = mid - 1;
    }
    duration = lo;
  }
  f.promisedDuration = duration;
  farmReward.reservedAmount = big(farmReward.reservedAmount) + scheduleAmount(f.promisedSchedule, 0, duration, rarityPoints);
}

/** Ends a farmer's fixed promise at its last update and gives back what was reserved but not earned. */
function unenrollFixed(farmReward, farmerReward, rarityPoints) {
  const f = farmerReward;
  if (farmReward.rewardType !== FIXED || f.beginScheduleTs === 0) return;
  const done = f.lastUpdatedTs - f.beginScheduleTs;
  const left = scheduleAmount(f.promisedSchedule, done, f.promisedDuration, rarityPoints);
  farmReward.reservedAmount = big(farmReward.reservedAmount) - left;
  f.promisedDuration = done;
}

/** What a farmer may claim now. */
function claimable(farmerReward) { return big(farmerReward.accrued) - big(farmerReward.paidOut); }

module.exports = { PRECISION, VARIABLE, FIXED, scheduleAmount, updateVariable, updateFarmer, enrollFixed, unenrollFixed, claimable, unreserved };
