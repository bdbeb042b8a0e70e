/*
 * Checks the helper's derived addresses and bumps against fixed expected values, and that the
 * instruction name it holds hashes to the discriminator the instruction builders use.
 */
#include <gtest/gtest.h>

#include "GemFarmTestSupport.h"
#include "chain/Sha256.h"
#include "gemfarm/GemFarmPDAHelper.h"
#include "gemfarm/GemFarmProgram.h"

namespace vantry::gemfarm {
namespace {

// Expected values from @solana/web3.js findProgramAddressSync with the same seeds.
TEST(GemFarmPDAHelper, DerivesTheFarmerAndFarmAuthorityAddresses) {
  std::uint8_t bump = 0;
  auto farmer = GemFarmPDAHelper::FindFarmerPDA(test::Key(7), bump);
  ASSERT_TRUE(farmer);
  EXPECT_EQ(farmer->ToBase58(), "6oao5eNDQktS7HYJecyLkg9VCk76h6ktrfhr2UAyu4qz");
  EXPECT_EQ(bump, 252);

  auto authority = GemFarmPDAHelper::FindFarmAuthorityPDA(bump);
  ASSERT_TRUE(authority);
  EXPECT_EQ(authority->ToBase58(), "DSMZf25FgCYHrTktDY3ps7HVmpoScfnBydxzdhEovS3x");
  EXPECT_EQ(bump, 253);
}

TEST(GemFarmPDAHelper, RefreshIdentifierHashesToTheRefreshDiscriminator) {
  // The first 8 digest bytes are compared with the constant laid out low byte first, the order in
  // which the builders write it.
  const auto digest = chain::Sha256::Hash(core::ToBytes(GemFarmPDAHelper::RefreshFarmInstructionIdentifier));
  EXPECT_EQ(core::Bytes(digest.begin(), digest.begin() + 8),
            test::LittleEndian(GemFarmProgram::Discriminator::RefreshFarmer));
}

}  // namespace
}  // namespace vantry::gemfarm
