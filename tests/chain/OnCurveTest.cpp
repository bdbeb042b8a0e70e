#include <gtest/gtest.h>
#include <sodium.h>

#include "ChainTestSupport.h"
#include "chain/Keypair.h"
#include "chain/OnCurve.h"
#include "chain/Sha256.h"

namespace vantry::chain {
namespace {

using test::Hex;

bool OnCurve(std::string_view hex) {
  const core::Bytes bytes = Hex(hex);
  if (bytes.size() != 32) {
    ADD_FAILURE() << "not 32 bytes: " << hex;
    return false;
  }
  return IsOnCurve(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

// sha256("oncurve" + i) for i = 0..15 and @solana/web3.js PublicKey.isOnCurve of each.
TEST(IsOnCurve, AgreesWithReferenceOnHashes) {
  const std::pair<const char*, bool> cases[] = {
      {"d15aab6c979908debc984e83e6898bbba29ce4babce36bd5cb19076c28158aae", false},
      {"a459c95376c579b5b411cce139bbb748d7087ea23775ef6ef3ecd8ee31e3b2f6", true},
      {"4f9f21a0712019714c71e50efbeaa84b69d8aa721a617177e6c2d1b4561c03a5", false},
      {"d0b4375972174197fc3c4f6294f7d7426f9d27a134264113c7432989e3267f1a", false},
      {"2d27cd4c09fbd774a2044b83a3687dbc74e75c53079236495445ff6600cdc5c7", true},
      {"58aa9fd52de9323a41a9d1ee1511c6a9483c128d794444fa775763607617bb9e", false},
      {"7d3d52447a5689f3ffcbec40f0b5ccf487d3f04262cf03bdfc7853e483931788", true},
      {"0e0e0bff81558a8ad21fffffd679d720dae8194a46656b6435c08d830a98bdc1", false},
      {"3b7899e683b252d9f6fc733e940e615c53be0935155c401043cfc0314433c6e7", true},
      {"9d53ec6400240b23e72e36e3b2208853492d95b3a6317bde2798706024a5d391", true},
      {"5d2ad24b856c6fb7a35db4353012a588f068680e6a52d38b691eb7cd389a71a9", true},
      {"c975741503f5177ad8777f1e8fc7be0d69746643dc72eef800976b6641ed80d6", true},
      {"f63a4e23abd7ec887267bcdd8bc1e37602942c2731d063c40387a4fac2c364b6", false},
      {"8120abec672e715c66be2207515617cace5a1da7b02db4cd2c66f34d1a167447", false},
      {"fe5cf21632f27ed15e8db2881b71b7bc4930326fa3d897ca52c105ade96e4543", false},
      {"1b8d8078ce471e6f81cb5dfc923c9a89772377707d730a29a4b3b530299f3739", false},
  };
  for (const auto& [hex, expected] : cases) EXPECT_EQ(OnCurve(hex), expected) << hex;
}

// The small-order points decompress, so Solana counts them as on the curve; libsodium's validity check
// rejects them, which is why it must not stand in for this test.
TEST(IsOnCurve, CountsSmallOrderPointsThatLibsodiumRejects) {
  const char* smallOrder[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",  // identity, y = 1
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // order 2, y = -1
      "0000000000000000000000000000000000000000000000000000000000000000",  // order 4, y = 0
      "0000000000000000000000000000000000000000000000000000000000000080",  // order 4, other sign
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",  // order 8
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
  };
  for (const char* hex : smallOrder) {
    EXPECT_TRUE(OnCurve(hex)) << hex;
    EXPECT_EQ(crypto_core_ed25519_is_valid_point(Hex(hex).data()), 0) << hex;
  }
}

// y >= p is reduced modulo p by Solana's decompression (curve25519-dalek), so these count too.
// (@solana/web3.js refuses non-canonical y, a difference no SHA-256 output meets in practice.)
TEST(IsOnCurve, ReducesNonCanonicalY) {
  EXPECT_TRUE(OnCurve("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"));  // y = p = 0
  EXPECT_TRUE(OnCurve("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"));  // y = p + 1 = 1
  // y = p + 2 behaves as y = 2.
  EXPECT_EQ(OnCurve("0200000000000000000000000000000000000000000000000000000000000000"),
            OnCurve("efffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"));
}

TEST(IsOnCurve, HoldsForEveryPublicKeyAndLibsodiumValidPoint) {
  for (int i = 0; i < 64; ++i) {
    const Sha256::Digest seed = Sha256::Hash(core::ToBytes("seed" + std::to_string(i)));
    const Keypair keypair = Keypair::FromSeed(seed);
    EXPECT_TRUE(keypair.PublicKey().IsOnCurve());
    // Flipping the sign bit keeps a point a point.
    auto flipped = keypair.PublicKey().Raw();
    flipped[31] ^= 0x80;
    EXPECT_TRUE(IsOnCurve(flipped));
    const Sha256::Digest random = Sha256::Hash(seed);
    if (crypto_core_ed25519_is_valid_point(random.data()) == 1) {
      EXPECT_TRUE(IsOnCurve(random));
    }
  }
}

}  // namespace
}  // namespace vantry::chain
