/*
 * Pins the one instruction BurnNft builds for a mint: its program id, its single data byte, and
 * six accounts whose order and flags must match exactly. The accounts come from
 * BurnNftAccounts::ForMint, which can fail, so its result is checked before it is dereferenced.
 */
#include <gtest/gtest.h>

#include "chain/KnownAddresses.h"
#include "chain/TokenMetadataProgram.h"

namespace vantry::chain {
namespace {

TEST(TokenMetadataProgram, BurnNftListsSixAccountsWithOnlyTheOwnerSigning) {
  constexpr PublicKey owner = PublicKey::Literal("HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");
  constexpr PublicKey mint = PublicKey::Literal("So11111111111111111111111111111111111111112");
  constexpr PublicKey tokenAccount = PublicKey::Literal("6dM4TqWyWJsbx7obrdLcviBkTafD5E8av61zfU6jq57X");
  auto accounts = BurnNftAccounts::ForMint(owner, mint, tokenAccount);
  ASSERT_TRUE(accounts.Ok()) << accounts.Error();
  const TransactionInstruction burn = TokenMetadataProgram::BurnNft(*accounts);

  EXPECT_EQ(burn.programId.ToBase58(), "metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s");
  EXPECT_EQ(burn.data, core::Bytes{0x1d});
  // Position matters here: entries 0 and 4 are derived from the mint, entry 1 is the sole signer
  // and entry 5 the sole read-only account.
  const PublicKey expected[] = {MetadataAddress(mint)->address,      owner,          mint, tokenAccount,
                                MasterEditionAddress(mint)->address, programs::Token};
  ASSERT_EQ(burn.accounts.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(burn.accounts[i].key, expected[i]);
    EXPECT_EQ(burn.accounts[i].isSigner, i == 1);
    EXPECT_EQ(burn.accounts[i].isWritable, i != 5);
  }
  EXPECT_EQ(burn.accounts[4].key.ToBase58(), "7r1W5yu5i7ev1wPNGsNuRLcdKW1sCy2x4rwyQkdi9ew2");
}

}  // namespace
}  // namespace vantry::chain
