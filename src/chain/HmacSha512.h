#pragma once
// HMAC-SHA512 and PBKDF2-HMAC-SHA512 (libsodium's HMAC), for BIP39 seeds and SLIP-0010 derivation.

#include <cstdint>
#include <span>

#include "chain/SecretBytes.h"
#include "core/Bytes.h"

namespace vantry::chain {

struct HmacSha512 {
  using Mac = SecretBytes<64>;

  // The MAC of `data` under a key of any length; both may be secret, so the result wipes itself.
  static Mac Compute(core::ByteView key, core::ByteView data);

  // PBKDF2 (RFC 8018) with HMAC-SHA512 as the pseudo-random function: fills `out` with key material.
  // `iterations` must be at least 1.
  static void Pbkdf2(core::ByteView password, core::ByteView salt, std::uint32_t iterations,
                     std::span<std::uint8_t> out);
};

}  // namespace vantry::chain
