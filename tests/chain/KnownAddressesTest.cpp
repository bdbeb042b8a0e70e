/*
 * Checks program address derivations against fixed answers. Each table row pairs a callable with
 * the base58 address and bump it must yield, and one loop runs the rows, so a further derivation
 * needs a row and no new code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chain/KnownAddresses.h"

namespace vantry::chain {
namespace {

constexpr PublicKey WrappedSol = PublicKey::Literal("So11111111111111111111111111111111111111112");

struct KnownAnswer {
  const char* name;
  std::function<core::Result<ProgramAddress>()> derive;
  const char* address;
  int bump;
};

// Computed with @solana/web3.js findProgramAddressSync for the same seeds and programs.
TEST(KnownAddresses, MatchReferenceDerivations) {
  const KnownAnswer cases[] = {
      {"metadata", [] { return MetadataAddress(WrappedSol); }, "6dM4TqWyWJsbx7obrdLcviBkTafD5E8av61zfU6jq57X", 255},
      {"master edition", [] { return MasterEditionAddress(WrappedSol); },
       "7r1W5yu5i7ev1wPNGsNuRLcdKW1sCy2x4rwyQkdi9ew2", 254},
      {"highscore", [] { return HighscoreAddress(WrappedSol); }, "8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ", 251},
      {"farmer", [] { return FarmerAddress(WrappedSol); }, "Fu7gUXk1BWDPs7ngpskPh34r9DYiG2ixM8aj1rDBU1NA", 246},
      {"farm authority", [] { return FarmAuthorityAddress(); }, "DSMZf25FgCYHrTktDY3ps7HVmpoScfnBydxzdhEovS3x", 253},
  };
  for (const KnownAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = c.derive();
    ASSERT_TRUE(found.Ok()) << found.Error();
    EXPECT_EQ(found->address.ToBase58(), c.address);
    EXPECT_EQ(found->bump, c.bump);
    // A program address must lie off the ed25519 curve so that it has no private key. The search
    // counts the bump down from 255 until that holds, so 246 in the farmer row means the nine
    // candidates 255 to 247 were on the curve.
    EXPECT_FALSE(found->address.IsOnCurve());
  }
}

}  // namespace
}  // namespace vantry::chain
