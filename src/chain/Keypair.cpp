/*
 * Makes ed25519 keys and uses them to sign and verify through libsodium. Generate and
 * FromSecretKey both go through FromSeed, the one place where a key pair is computed.
 */
#include "chain/Keypair.h"

#include <sodium.h>

#include <cstring>

namespace vantry::chain {

Keypair Keypair::Generate() {
  Seed seed;
  FillRandom(seed.Data(), Seed::Size);
  return FromSeed(seed.View());
}

Keypair Keypair::FromSeed(std::span<const std::uint8_t, 32> seed) {
  EnsureSodium();
  Keypair keypair;
  chain::PublicKey::Array publicKey;
  // libsodium fills the 64 secret bytes with the seed followed by the public key, the layout
  // FromSecretKey expects.
  crypto_sign_seed_keypair(publicKey.data(), keypair._secret.Data(), seed.data());
  keypair._publicKey = chain::PublicKey(publicKey);
  return keypair;
}

core::Result<Keypair> Keypair::FromSecretKey(core::ByteView secretKey) {
  // Must come first: the code below takes bytes 0 to 31 as the seed and compares bytes 32 to 63.
  if (secretKey.size() != SecretKey::Size) {
    return core::Fail("a secret key has 64 bytes, not " + std::to_string(secretKey.size()));
  }
  Keypair keypair = FromSeed(secretKey.first<32>());
  if (std::memcmp(keypair._publicKey.Raw().data(), secretKey.data() + 32, 32) != 0) {
    return core::Fail("the secret key's public half does not match its seed");
  }
  return keypair;
}

Signature Keypair::Sign(core::ByteView message) const {
  Signature::Array signature;
  // Needs no EnsureSodium, as a Keypair can only come from FromSeed, which calls it. Verify is
  // static and calls it itself.
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), _secret.Data());
  return Signature(signature);
}

bool Keypair::Verify(const chain::PublicKey& signer, core::ByteView message, const Signature& signature) {
  EnsureSodium();
  return crypto_sign_verify_detached(signature.Raw().data(), message.data(), message.size(), signer.Raw().data()) == 0;
}

}  // namespace vantry::chain
