#pragma once
// FarmerState: where a farmer stands in the staking cycle (one byte on the wire).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantry::gemfarm {

enum class FarmerState : std::uint8_t { Unstaked = 0, Staked = 1, PendingCooldown = 2 };

// Member names by number, for JSON and logs.
inline std::span<const std::string_view> MemberNames(FarmerState) {
  static constexpr std::array<std::string_view, 3> names{"Unstaked", "Staked", "PendingCooldown"};
  return names;
}

}  // namespace vantry::gemfarm
