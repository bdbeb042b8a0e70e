/*
 * Checks ed25519 keypairs against published vectors and then the import of stored secret keys. A
 * keypair grows from a 32-byte seed, and its 64-byte secret is that seed followed by the public
 * key. The import relies on this layout to notice a damaged or foreign key.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "chain/Keypair.h"

namespace vantry::chain {
namespace {

using test::Hex;

// RFC 8032 §7.1, test 1 and test 2.
TEST(Keypair, SignsRfc8032Vectors) {
  struct Case {
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
  };
  const Case cases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
  };
  for (const Case& c : cases) {
    const core::Bytes seed = Hex(c.seed);
    // The span has a fixed length of 32 and only points into seed, which therefore has to stay
    // alive during the call.
    const Keypair keypair = Keypair::FromSeed(std::span<const std::uint8_t, 32>(seed.data(), 32));
    EXPECT_EQ(core::ToHex(keypair.PublicKey().View()), c.publicKey);
    EXPECT_EQ(core::ToHex(core::ByteView(keypair.Secret().Data(), 64)), std::string(c.seed) + c.publicKey);
    const Signature signature = keypair.Sign(Hex(c.message));
    // Ed25519 signatures are deterministic, so the exact bytes can be compared.
    EXPECT_EQ(core::ToHex(signature.View()), c.signature);
    EXPECT_TRUE(Keypair::Verify(keypair.PublicKey(), Hex(c.message), signature));
    EXPECT_FALSE(Keypair::Verify(keypair.PublicKey(), core::ToBytes("other"), signature));
  }
}

TEST(Keypair, FromSecretKeyChecksSizeAndPublicHalf) {
  const Keypair original = Keypair::Generate();
  const core::Bytes secret(original.Secret().Data(), original.Secret().Data() + 64);
  auto restored = Keypair::FromSecretKey(secret);
  ASSERT_TRUE(restored.Ok()) << restored.Error();
  EXPECT_EQ(restored->PublicKey(), original.PublicKey());

  core::Bytes mismatched = secret;
  // Byte 40 lies in the public half, bytes 32 to 63. The seed is untouched, but the stored public
  // key no longer matches the one it yields.
  mismatched[40] ^= 1;
  EXPECT_FALSE(Keypair::FromSecretKey(mismatched).Ok());
  // A bare seed is refused here, as it has no public half to check.
  EXPECT_FALSE(Keypair::FromSecretKey(core::ByteView(secret.data(), 32)).Ok());
  EXPECT_NE(Keypair::Generate().PublicKey(), original.PublicKey());
}

}  // namespace
}  // namespace vantry::chain
