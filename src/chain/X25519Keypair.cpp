/*
 * Makes X25519 keypairs: Generate draws a random secret, and FromSecret computes the public half.
 */
#include "chain/X25519Keypair.h"

#include <sodium.h>

namespace vantry::chain {

X25519Keypair X25519Keypair::Generate() {
  Secret secret;
  FillRandom(secret.Data(), Secret::Size);
  return FromSecret(secret.View());
}

X25519Keypair X25519Keypair::FromSecret(std::span<const std::uint8_t, 32> secret) {
  EnsureSodium();
  X25519Keypair keypair;
  keypair._secret = Secret(secret);
  BoxPublicKey::Array publicKey;
  // libsodium clamps the scalar inside this multiplication, so _secret keeps the bytes as given.
  crypto_scalarmult_base(publicKey.data(), secret.data());
  keypair._publicKey = BoxPublicKey(publicKey);
  return keypair;
}

}  // namespace vantry::chain
