/*
 * Checks program address derivation against fixed reference results, then against itself:
 * FindProgramAddress searches bumps downwards from 255, and CreateProgramAddress replays that
 * search one bump at a time. The last test holds both to the runtime's limits on seed length and
 * seed count, where the bump added by the search counts as a seed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chain/ProgramAddress.h"
#include "chain/ProgramIds.h"

namespace vantry::chain {
namespace {

// Expected values from @solana/web3.js findProgramAddressSync with the same seeds.
TEST(FindProgramAddress, MatchesReferenceForEdgeSeeds) {
  auto empty = FindProgramAddress(std::span<const core::ByteView>(), programs::TokenMetadata);
  ASSERT_TRUE(empty.Ok()) << empty.Error();
  EXPECT_EQ(empty->address.ToBase58(), "F5qujjbNbaUe7wtJtGgvFPJfL5a4xgLQMHSGzGUzo7bb");
  EXPECT_EQ(empty->bump, 255);

  const core::Bytes full(32, 0xFF);
  auto mixed = FindProgramAddress({full, core::ByteView(), TextSeed("x")}, programs::Highscore);
  ASSERT_TRUE(mixed.Ok()) << mixed.Error();
  EXPECT_EQ(mixed->address.ToBase58(), "9YanPbXkEJ8oDXNWChVK7v3xuvAoHHYSRKSUbQvXPbXU");
  EXPECT_EQ(mixed->bump, 253);
}

TEST(CreateProgramAddress, AgreesWithFindAtTheFoundBumpAndRefusesOnCurveBumps) {
  auto found = FindProgramAddress({TextSeed("score"), programs::GemFarm.View()}, programs::Highscore);
  ASSERT_TRUE(found.Ok());
  // Each bump above the found one must be refused, which proves the search returned the highest
  // usable bump and not just a working one.
  for (int bump = 255; bump >= found->bump; --bump) {
    // The view passed below points at this byte, so it needs a named variable that outlives the
    // call.
    const std::uint8_t byte = static_cast<std::uint8_t>(bump);
    auto created = CreateProgramAddress(
        std::vector<core::ByteView>{TextSeed("score"), programs::GemFarm.View(), core::ByteView(&byte, 1)},
        programs::Highscore);
    if (bump == found->bump) {
      ASSERT_TRUE(created.Ok()) << created.Error();
      EXPECT_EQ(*created, found->address);
    } else {
      EXPECT_FALSE(created.Ok()) << "bump " << bump << " should have been on the curve";
    }
  }
}

TEST(FindProgramAddress, EnforcesTheRuntimeSeedLimits) {
  const core::Bytes tooLong(33, 1);
  auto longSeed = FindProgramAddress({tooLong}, programs::Highscore);
  EXPECT_FALSE(longSeed.Ok());
  EXPECT_NE(longSeed.Error().find("32"), std::string::npos);

  const core::Bytes seed(1, 7);
  // Fifteen seeds and the bump make 16, the most the runtime accepts.
  std::vector<core::ByteView> fifteen(15, seed);
  EXPECT_TRUE(FindProgramAddress(fifteen, programs::Highscore).Ok());
  std::vector<core::ByteView> sixteen(16, seed);
  EXPECT_FALSE(FindProgramAddress(sixteen, programs::Highscore).Ok()) << "the bump is a 17th seed";
  // No bump is added here, so it takes 17 explicit seeds to pass the limit.
  std::vector<core::ByteView> seventeen(17, seed);
  EXPECT_FALSE(CreateProgramAddress(seventeen, programs::Highscore).Ok());
}

}  // namespace
}  // namespace vantry::chain
