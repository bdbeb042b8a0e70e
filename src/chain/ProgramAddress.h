#pragma once
// Program-derived addresses: addresses that a program controls and that have no private key.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

// A derived address and the bump seed that put it off the curve (programs store the bump to re-derive).
struct ProgramAddress {
  PublicKey address;
  std::uint8_t bump = 0;
};

// Limits of Solana's runtime: at most 16 seeds in all (FindProgramAddress's bump counts as one, so it
// takes at most 15), each at most 32 bytes.
inline constexpr std::size_t MaxSeeds = 16;
inline constexpr std::size_t MaxSeedLength = 32;

// SHA-256(seeds... || programId || "ProgramDerivedAddress"); fails when a limit is broken or the hash
// lies on the ed25519 curve.
[[nodiscard]] core::Result<PublicKey> CreateProgramAddress(std::span<const core::ByteView> seeds,
                                                           const PublicKey& programId);

// The first address off the curve for bumps 255 down to 0 (the bump is appended as a last one-byte
// seed). Fails when a limit is broken or no bump works (odds about 2^-256).
[[nodiscard]] core::Result<ProgramAddress> FindProgramAddress(std::span<const core::ByteView> seeds,
                                                              const PublicKey& programId);
[[nodiscard]] inline core::Result<ProgramAddress> FindProgramAddress(std::initializer_list<core::ByteView> seeds,
                                                                     const PublicKey& programId) {
  return FindProgramAddress(std::span<const core::ByteView>(seeds.begin(), seeds.size()), programId);
}

// The UTF-8 bytes of a text seed such as "metadata". The view points into `text`, which must outlive it.
inline core::ByteView TextSeed(std::string_view text) {
  return core::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace vantry::chain
