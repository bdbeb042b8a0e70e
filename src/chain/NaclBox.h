#pragma once
// NaclBox: the encryption of the deep-link wallet protocol, NaCl's crypto_box split in two steps:
// a shared key from our X25519 secret and the peer's public key (X25519, then HSalsa20: TweetNaCl's
// `box.before`, libsodium's crypto_box_beforenm), then XSalsa20-Poly1305 under that key with a 24-byte
// nonce, the 16-byte MAC before the ciphertext (`box.after` / crypto_box_easy_afternm).

#include <optional>

#include "chain/Base58Value.h"
#include "chain/SecretBytes.h"
#include "chain/X25519Keypair.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

// The 24-byte nonce sent beside every encrypted payload, base58 in deep links.
class BoxNonce : public Base58Value<24, BoxNonce> {
 public:
  using Base58Value::Base58Value;
  // A nonce from the secure random generator; never reuse one with the same shared key.
  static BoxNonce Random();
};

class NaclBox {
 public:
  static constexpr std::size_t MacSize = 16;

  // Fails when the peer's key is a low-order point, which would make the shared key predictable.
  [[nodiscard]] static core::Result<NaclBox> Create(const BoxPublicKey& peer, const X25519Keypair& ours);

  // MAC || ciphertext of `plaintext`.
  core::Bytes Seal(core::ByteView plaintext, const BoxNonce& nonce) const;
  // The plaintext, or none when the data is too short or fails authentication (forged, damaged, or
  // sealed under another key).
  std::optional<core::Bytes> Open(core::ByteView sealed, const BoxNonce& nonce) const;

 private:
  NaclBox() = default;

  SecretBytes<32> _sharedKey;
};

}  // namespace vantry::chain
