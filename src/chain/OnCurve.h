#pragma once
// The on-curve test that decides whether a candidate program-derived address is usable.

#include <cstdint>
#include <span>

namespace vantry::chain {

// Whether 32 bytes are the compressed form of some point of the ed25519 curve, by the rule Solana's
// runtime applies (curve25519-dalek's `CompressedEdwardsY::decompress().is_some()`): y is the low 255 bits
// taken modulo p = 2^255 - 19 (so non-canonical encodings of y count), and the point exists when
// (y^2 - 1) / (d y^2 + 1) is a square, zero included; the sign bit never makes it fail.
// This is deliberately NOT libsodium's crypto_core_ed25519_is_valid_point, which also rejects the
// small-order points and non-canonical encodings. Runs in variable time; use it on public data only.
bool IsOnCurve(std::span<const std::uint8_t, 32> compressed);

}  // namespace vantry::chain
