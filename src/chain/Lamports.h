#pragma once
// Lamports: an on-chain amount; 1 SOL = 1,000,000,000 lamports.

#include <compare>
#include <cstdint>

namespace vantry::chain {

struct Lamports {
  constexpr Lamports() = default;
  explicit constexpr Lamports(std::uint64_t amount) : value(amount) {}

  std::uint64_t value = 0;

  friend constexpr auto operator<=>(const Lamports&, const Lamports&) = default;
};

}  // namespace vantry::chain
