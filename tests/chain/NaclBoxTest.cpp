/*
 * Seals and opens data between two parties with fixed X25519 keys and compares the result with a
 * known answer. Each side builds its box from the other's public key and its own secret, and both
 * arrive at the same shared key, so either can open what the other sealed. The remaining tests
 * expect an empty result for altered data and an error for unusable peer keys.
 */
#include <gtest/gtest.h>

#include "chain/Base58.h"
#include "chain/NaclBox.h"

namespace vantry::chain {
namespace {

X25519Keypair Filled(std::uint8_t fill) {
  std::array<std::uint8_t, 32> secret;
  secret.fill(fill);
  return X25519Keypair::FromSecret(secret);
}

constexpr const char* Plaintext = R"({"public_key":"BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU","session":"abc"})";
constexpr const char* Sealed =
    "perE9bwKndzuPdkGqADEfaeVX4eTtEzjRrrHheCu6peL99tL3V2SyjX65Tr8ffKhf23A4y6ZNdv3RxLMFVtmFKQSGSvimzDtxKWK9j9dzzecmiC3pV"
    "LuHcVdrgafT2Q";

class NaclBoxTest : public ::testing::Test {
 protected:
  X25519Keypair dapp = Filled(0x01);
  X25519Keypair wallet = Filled(0x02);
  BoxNonce nonce = *BoxNonce::FromBase58("GvdqXEAMbSARrubpNP44Vqz4kr6GAxA6");
};

// Computed with tweetnacl (box.before + box.after), identical to libsodium's output.
TEST_F(NaclBoxTest, MatchesTheKnownAnswerBothWays) {
  EXPECT_EQ(dapp.PublicKey().ToBase58(), "C6cUahgsea11j7dTmSFiNydnaPG9kg7yPFagXqerHGnC");
  EXPECT_EQ(wallet.PublicKey().ToBase58(), "EuHtd9yCn95edmJqLKFeyXeoPw9nPzp1HTwdJEWEw9YL");
  auto walletSide = NaclBox::Create(dapp.PublicKey(), wallet);
  ASSERT_TRUE(walletSide.Ok());
  // Sealing is deterministic for given keys, nonce and text, which is what allows a comparison
  // with a fixed string.
  EXPECT_EQ(Base58::Encode(walletSide->Seal(core::ToBytes(Plaintext), nonce)), Sealed);

  auto dappSide = NaclBox::Create(wallet.PublicKey(), dapp);
  ASSERT_TRUE(dappSide.Ok());
  auto opened = dappSide->Open(*Base58::Decode(Sealed), nonce);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(std::string(opened->begin(), opened->end()), Plaintext);
}

TEST_F(NaclBoxTest, RefusesForgedDamagedOrMisaddressedData) {
  auto dappSide = NaclBox::Create(wallet.PublicKey(), dapp);
  ASSERT_TRUE(dappSide.Ok());
  const core::Bytes sealed = *Base58::Decode(Sealed);
  // The first 16 bytes are the authentication tag and the ciphertext follows. The positions are
  // therefore the first and last byte of the tag, then the first and last byte of the ciphertext.
  for (std::size_t i : {std::size_t{0}, std::size_t{15}, std::size_t{16}, sealed.size() - 1}) {
    core::Bytes flipped = sealed;
    flipped[i] ^= 0x01;
    EXPECT_FALSE(dappSide->Open(flipped, nonce).has_value()) << "bit flipped at " << i;
  }
  // Fifteen bytes cannot even hold the tag, so the length has to be checked before anything is
  // split off.
  EXPECT_FALSE(dappSide->Open(core::ByteView(sealed.data(), 15), nonce).has_value());
  EXPECT_FALSE(dappSide->Open(core::ByteView(), nonce).has_value());
  EXPECT_FALSE(dappSide->Open(sealed, BoxNonce::Random()).has_value());
  // A forger with its own key cannot produce data the dapp accepts as the wallet's.
  auto forger = NaclBox::Create(dapp.PublicKey(), X25519Keypair::Generate());
  EXPECT_FALSE(dappSide->Open(forger->Seal(core::ToBytes(Plaintext), nonce), nonce).has_value());
}

TEST_F(NaclBoxTest, RefusesLowOrderPeerKeys) {
  EXPECT_FALSE(NaclBox::Create(BoxPublicKey(), dapp).Ok());
  BoxPublicKey::Array one{};
  // The coordinate 1 is a point of low order: every X25519 secret gives the same shared value with
  // it, so the resulting key would protect nothing.
  one[0] = 1;
  EXPECT_FALSE(NaclBox::Create(BoxPublicKey(one), dapp).Ok());
}

}  // namespace
}  // namespace vantry::chain
