#pragma once
// Keypair: an ed25519 signing key, the way Solana holds one: a 32-byte seed and its public key.

#include <cstdint>
#include <span>

#include "chain/PublicKey.h"
#include "chain/SecretBytes.h"
#include "chain/Signature.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

class Keypair {
 public:
  // Solana's 64-byte secret key: the seed followed by the public key (what key files hold).
  using SecretKey = SecretBytes<64>;
  using Seed = SecretBytes<32>;

  // A fresh key from the secure random generator.
  static Keypair Generate();
  // The key of a 32-byte seed (e.g. one derived from a mnemonic).
  static Keypair FromSeed(std::span<const std::uint8_t, 32> seed);
  // A 64-byte secret key; fails unless it is 64 bytes and its second half is the first half's public key.
  [[nodiscard]] static core::Result<Keypair> FromSecretKey(core::ByteView secretKey);

  const chain::PublicKey& PublicKey() const { return _publicKey; }
  // @warning Key material: never log, print or store it unencrypted.
  const SecretKey& Secret() const { return _secret; }

  // The detached ed25519 signature of `message`.
  chain::Signature Sign(core::ByteView message) const;

  // Whether `signature` is `signer`'s signature of `message` (strict libsodium verification).
  static bool Verify(const chain::PublicKey& signer, core::ByteView message, const chain::Signature& signature);

 private:
  Keypair() = default;

  SecretKey _secret;
  chain::PublicKey _publicKey;
};

}  // namespace vantry::chain
