#pragma once
// Lamports: an on-chain amount; LamportsPerSol of them make one SOL. Amounts stay whole lamports everywhere
// they are compared or added; SOL as a double exists only for showing a balance.

#include <compare>
#include <cstdint>

namespace vantry::chain {

// The one conversion factor between SOL and lamports.
inline constexpr std::uint64_t LamportsPerSol = 1000000000;

struct Lamports {
  constexpr Lamports() = default;
  explicit constexpr Lamports(std::uint64_t amount) : value(amount) {}

  // `sol` whole SOL.
  static constexpr Lamports FromSol(std::uint64_t sol) { return Lamports(sol * LamportsPerSol); }
  // The amount in SOL, for display only (a double cannot hold every lamport count exactly).
  constexpr double ToSol() const { return static_cast<double>(value) / static_cast<double>(LamportsPerSol); }

  std::uint64_t value = 0;

  friend constexpr auto operator<=>(const Lamports&, const Lamports&) = default;
};

}  // namespace vantry::chain
