/*
 * Checks the way from a seed or mnemonic to an ed25519 key against known answers. A path text is
 * parsed into hardened indices, the derivation walks those indices from the master node, and the
 * resulting 32-byte node key serves as the seed of a keypair. The parser is also tested alone,
 * since a path misread without an error would lead to a different, empty wallet.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "chain/DerivationPath.h"
#include "chain/Keypair.h"
#include "chain/MnemonicKeypair.h"

namespace vantry::chain {
namespace {

using test::Hex;

// SLIP-0010 test vector 1 for ed25519 (seed 000102...0f).
TEST(DeriveSlip10Ed25519, MatchesSlip10Vector1) {
  struct Case {
    const char* path;
    const char* key;
    const char* chainCode;  // empty where not checked
    const char* publicKey;  // without SLIP-0010's 00 prefix; empty where not checked
  };
  const Case cases[] = {
      {"m", "2b4be7f19ee27bbf30c667b642d5f4aa69fd169872f8fc3059c08ebae2eb19e7",
       "90046a93de5380a72b5e45010748567d5ea02bbf6522f979e05c0d8d8ca9fffb",
       "a4b2856bfec510abab89753fac1ac0e1112364e7d250545963f135f2a33188ed"},
      {"m/0'", "68e0fe46dfb67e368c75379acec591dad19df3cde26e63b93a8e704f1dade7a3", "", ""},
      {"m/0'/1'/2'/2'/1000000000'", "8f94d394a8e8fd6b1bc2f3f49f5c47e385281d5c17e65324b0f62483e37e8793", "",
       "3c24da049451555d51a7014a37337aa4e12d41e485abccfa46b47dfb2af54b7a"},
  };
  const core::Bytes seed = Hex("000102030405060708090a0b0c0d0e0f");
  // The path m has no indices and so checks the master node alone. The longer paths then show
  // whether a fault lies in the master step or in a child step.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto path = DerivationPath::Parse(c.path);
    ASSERT_TRUE(path.Ok()) << path.Error();
    const Slip10Node node = DeriveSlip10Ed25519(seed, *path);
    EXPECT_EQ(core::ToHex(node.key.View()), c.key);
    if (*c.chainCode) {
      EXPECT_EQ(core::ToHex(node.chainCode.View()), c.chainCode);
    }
    if (*c.publicKey) {
      // The derived node key is a keypair seed, not a finished secret key, so the public key comes
      // from expanding it.
      EXPECT_EQ(core::ToHex(Keypair::FromSeed(node.key.View()).PublicKey().View()), c.publicKey);
    }
  }
}

// Runs the whole chain from phrase to address, so a wrong seed derivation shows here even when the
// vectors above still pass.
TEST(KeypairFromMnemonic, GivesTheKnownSolanaAddress) {
  auto mnemonic = Mnemonic::Parse(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon about");
  auto path = DerivationPath::Parse(DerivationPath::SolanaDefault);
  ASSERT_TRUE(mnemonic.Ok() && path.Ok());
  auto keypair = KeypairFromMnemonic(*mnemonic, *path);
  ASSERT_TRUE(keypair.Ok()) << keypair.Error();
  EXPECT_EQ(keypair->PublicKey().ToBase58(), "HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");
}

TEST(DerivationPath, ParsesHardenedPathsAndRefusesTheRest) {
  auto solana = DerivationPath::Parse("m/44'/501'/0'/0'");
  ASSERT_TRUE(solana.Ok());
  // A hardened index has its top bit set: 44 is 0x2C and becomes 0x8000002C, and 501 is 0x1F5 and
  // becomes 0x800001F5.
  EXPECT_EQ(solana->Indices(), (std::vector<std::uint32_t>{0x8000002C, 0x800001F5, 0x80000000, 0x80000000}));
  EXPECT_EQ(solana->ToString(), "m/44'/501'/0'/0'");
  EXPECT_EQ(*DerivationPath::Parse("m/44h/501H"), *DerivationPath::Parse("m/44'/501'"));
  EXPECT_TRUE(DerivationPath::Parse("m").Ok());
  // 2147483647 is the largest index that leaves the top bit free for the hardened mark. One more
  // is refused below.
  EXPECT_TRUE(DerivationPath::Parse("m/2147483647'").Ok());
  // Plain indices are refused because SLIP-0010 defines only hardened children for ed25519, even
  // where just the last step is plain. The long number does not fit in 64 bits and must not wrap
  // into a valid index.
  const char* bad[] = {"",
                       "44'/501'",
                       "M/44'",
                       "m/",
                       "m//0'",
                       "m/44'/",
                       "m/0",
                       "m/44'/501'/0'/0",
                       "m/2147483648'",
                       "m/99999999999999999999'",
                       "m/-1'",
                       "m/1''",
                       "m/a'",
                       "m/44' "};
  for (const char* text : bad) EXPECT_FALSE(DerivationPath::Parse(text).Ok()) << text;
}

}  // namespace
}  // namespace vantry::chain
