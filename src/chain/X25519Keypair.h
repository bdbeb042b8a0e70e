#pragma once
// X25519Keypair: the encryption keypair of one deep-link wallet session (a fresh one per connect).

#include <cstdint>
#include <span>

#include "chain/Base58Value.h"
#include "chain/SecretBytes.h"

namespace vantry::chain {

// An X25519 public key, written in base58 in deep links (dapp_encryption_public_key and the wallet's
// phantom_encryption_public_key). Not an account address: a different type so the two cannot be mixed.
class BoxPublicKey : public Base58Value<32, BoxPublicKey> {
 public:
  using Base58Value::Base58Value;
};

class X25519Keypair {
 public:
  using Secret = SecretBytes<32>;

  static X25519Keypair Generate();
  // The keypair of a known secret scalar (clamped by X25519 itself); for restoring a session and tests.
  static X25519Keypair FromSecret(std::span<const std::uint8_t, 32> secret);

  const BoxPublicKey& PublicKey() const { return _publicKey; }
  // @warning Key material: never log, print or store it unencrypted.
  const Secret& SecretKey() const { return _secret; }

 private:
  X25519Keypair() = default;

  Secret _secret;
  BoxPublicKey _publicKey;
};

}  // namespace vantry::chain
