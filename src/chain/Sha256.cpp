/*
 * Hashes through libsodium's incremental state; a single buffer goes in as a list of one part.
 */
#include "chain/Sha256.h"

#include <sodium.h>

namespace vantry::chain {

Sha256::Digest Sha256::Hash(core::ByteView data) {
  const core::ByteView parts[] = {data};
  return Hash(std::span<const core::ByteView>(parts));
}

Sha256::Digest Sha256::Hash(std::span<const core::ByteView> parts) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // Part boundaries leave no trace: "ab","c" and "a","bc" give the same digest.
  for (core::ByteView part : parts) crypto_hash_sha256_update(&state, part.data(), part.size());
  Digest digest;
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

}  // namespace vantry::chain
