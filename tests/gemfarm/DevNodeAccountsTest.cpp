// Accounts as another encoder writes them: the dev node's gem-farm emulator (devnode/src/emulated/gemfarm.js),
// an independent JavaScript implementation of the same layouts, padded to the real program's lengths.

#include <gtest/gtest.h>

#include <string>

#include "chain/Base64.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"

namespace vantry::gemfarm {
namespace {

// The seeded farm (encodeFarm(farmState(1766000000, mint of 32 bytes of 9))) with RewardA's variable rate
// set to 2^126 + 5, so that the upper half of a Number128 is exercised.
const char* const SeededFarm =
    "oZzT/fpANfoAAOjMWC36j/2APzwcc8IexOydiTgmi15oBJX8TWFPe6mOJjBmbMutXFSfNZdh+91YBXaWMYbvSbkFhSmYytpTi7K4"
    "ywOXfyK56X4Vd56fSNADse+F2aNibtFR11Zwt294d/BfxlC4M7hSOhHeHoJhnYAWEXkTqNVBo4f+pngXI8eN/WdJSl40HbS/3mH7"
    "fLW86Ug3vc2Azyd4y8rCtqscvVrfAAAAAAAAAAA8AAAAAAAAAEBCDwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAABAAAAAAAAAAkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCOBR1Ll0JemakDNnQJNrs3b0vgHRDuJ98VUSfb/cQakB"
    "AwAAAAAAAAABBQAAAAAAAACAUQEAAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "BQAAAAAAAAAAAAAAAAAAQIAFQ2kAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMqa"
    "OwAAAAAAAAAAAAAAAAAAAAAAAAAAgDPhAQAAAAAAOSRrAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAFQ2kAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// A farmer in that farm with every number distinct (encodeFarmer with 1 to 19 in field order).
const char* const SampleFarmer =
    "/j9RYoImHNvwX8ZQuDO4UjoR3h6CYZ2AFhF5E6jVQaOH/qZ4FyPHjejMWC36j/2APzwcc8IexOydiTgmi15oBJX8TWFPe6mOZ0lK"
    "XjQdtL/eYft8tbzpSDe9zYDPJ3jLysK2qxy9Wt8BAgAAAAAAAAADAAAAAAAAAAQAAAAAAAAABQAAAAAAAAAGAAAAAAAAAAcAAAAA"
    "AAAACAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAJAAAAAAAAAAoAAAAAAAAACwAAAAAAAAADAAAAAAAAAAEFAAAAAAAA"
    "AIBRAQAAAAAAAAABAAAAAAAAAAwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "DQAAAAAAAAAOAAAAAAAAAA8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAARAAAAAAAAABIAAAAAAAAAAAAA"
    "AAAAAAAAAAABAAAAAAAAABMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAA=";

// Turns the embedded text into account bytes. A failed decode is recorded without stopping the
// test and gives empty bytes, so the caller's size assertion is what ends the test before anything
// is deserialized.
core::Bytes Decoded(const char* base64) {
  auto bytes = chain::Base64::Decode(base64);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(core::Bytes());
}

// Reads the node's farm with the C++ reader and checks fields from the start to the end of the
// layout. The fields have no markers between them, so a wrong width in one of them would shift
// those behind it.
TEST(DevNodeAccounts, FarmDecodesAsTheNodeEncodedIt) {
  const auto bytes = Decoded(SeededFarm);
  // The length is checked first, so a damaged constant shows up here and not as a puzzling field
  // mismatch further down.
  ASSERT_EQ(bytes.size(), 1008u);
  auto farm = Farm::Deserialize(bytes);
  ASSERT_TRUE(farm.Ok()) << farm.Error();
  ASSERT_TRUE(farm->has_value());
  const Farm& f = **farm;
  EXPECT_EQ(f.FarmManager.ToBase58(), "GfkJvymvxnD5AJxBM1PTNyu39YHwEVdRLqRyKHuw4hW5");
  EXPECT_EQ(f.FarmAuthority.ToBase58(), "DSMZf25FgCYHrTktDY3ps7HVmpoScfnBydxzdhEovS3x");
  EXPECT_EQ(f.FarmAuthoritySeed.ToBase58(), "HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac");
  // The seed is a single byte behind three 32-byte keys, so it also confirms that all three were
  // read at full width.
  EXPECT_EQ(f.FarmAuthorityBumpSeed[0], 253);
  EXPECT_EQ(f.Config.CooldownPeriodSec, 60u);
  EXPECT_EQ(f.Config.UnstakingFeeLamp, 1000000u);
  EXPECT_EQ(f.AuthorizedFunderCount, 1u);
  EXPECT_EQ(f.RewardA.RewardType, RewardType::Fixed);
  // This is an assertion that stops the test, because the next line dereferences the optional
  // tier.
  ASSERT_TRUE(f.RewardA.FixedRate.Schedule.Tier1);
  EXPECT_EQ(f.RewardA.FixedRate.Schedule.Tier1->RequiredTenure, 86400u);
  // An absent tier after a present one checks that the reader decides for each tier separately
  // whether a value follows.
  EXPECT_FALSE(f.RewardA.FixedRate.Schedule.Tier2);
  // RewardA is of the fixed type, yet its variable rate holds a value: both rate blocks are stored
  // whatever the type says. Bit 126 lies in the upper 64 bits and the 5 in the lower, so swapped
  // or dropped halves would fail. The cast comes before the shift because a plain int cannot be
  // shifted by 126.
  EXPECT_TRUE(f.RewardA.VariableRate.RewardRate.N == (static_cast<Int128>(1) << 126) + 5);
  EXPECT_EQ(f.RewardA.VariableRate.RewardLastUpdatedTs, 1766000000u);
  EXPECT_EQ(f.RewardA.Funds.TotalFunded, 1000000000u);
  // The end lies 31536000 seconds, or 365 × 86400, after the last update time checked above.
  EXPECT_EQ(f.RewardA.Times.RewardEndTs, 1766000000u + 31536000u);
  EXPECT_EQ(f.RewardB.RewardType, RewardType::Variable);
  // The fixed-rate schedule is also read for a reward of the variable type, and its denominator is
  // 1, not 0.
  EXPECT_EQ(f.RewardB.FixedRate.Schedule.Denominator, 1u);
  // The limits lie behind both rewards, whose length depends on their tiers. The comparison with a
  // default-constructed value covers all of them at once.
  EXPECT_EQ(f.MaxCounts, MaxCounts{});
}

// The numbers rise in field order, so a wrong value also tells what went wrong: a field that shows
// its neighbour's number was skipped or swapped.
TEST(DevNodeAccounts, FarmerDecodesAsTheNodeEncodedIt) {
  const auto bytes = Decoded(SampleFarmer);
  // The account is longer than the 463 bytes of a farmer without tiers, so this read must also
  // accept trailing padding.
  ASSERT_EQ(bytes.size(), 608u);
  auto farmer = Farmer::Deserialize(bytes);
  ASSERT_TRUE(farmer.Ok()) << farmer.Error();
  ASSERT_TRUE(farmer->has_value());
  const Farmer& f = **farmer;
  EXPECT_EQ(f.Farm.ToBase58(), "HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac");
  EXPECT_EQ(f.State, FarmerState::Staked);
  EXPECT_EQ(f.GemsStaked, 2u);
  EXPECT_EQ(f.CooldownEndsTs, 5u);
  EXPECT_EQ(f.RewardA.PaidOutReward, 6u);
  // This number takes 16 bytes where its neighbours take 8. Read at half that width, it would
  // still be 8, but the values behind it, such as the 11 and 12 below, would be wrong.
  EXPECT_TRUE(f.RewardA.VariableRate.LastRecordedAccruedRewardPerRarityPoint.N == 8);
  EXPECT_EQ(f.RewardA.FixedRate.LastUpdatedTs, 11u);
  EXPECT_EQ(f.RewardA.FixedRate.PromisedDuration, 12u);
  // Each reward holds seven numbers, so a field in RewardB is 7 above the same field in RewardA: 6
  // becomes 13 here, and the promised duration goes from 12 to 19. RewardB starts only where
  // RewardA ends, so these values also prove that RewardA was read to its exact length.
  EXPECT_EQ(f.RewardB.PaidOutReward, 13u);
  EXPECT_EQ(f.RewardB.FixedRate.BeginStakingTs, 16u);
  // This is the last of the 19 numbers; reading it correctly means that no earlier field was lost
  // or read twice.
  EXPECT_EQ(f.RewardB.FixedRate.PromisedDuration, 19u);
}

}  // namespace
}  // namespace vantry::gemfarm
