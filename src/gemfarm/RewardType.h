#pragma once
// RewardType: how a farm pays one of its two rewards (one byte on the wire).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantry::gemfarm {

enum class RewardType : std::uint8_t { Variable = 0, Fixed = 1 };

// Member names by number, for JSON and logs.
inline std::span<const std::string_view> MemberNames(RewardType) {
  static constexpr std::array<std::string_view, 2> names{"Variable", "Fixed"};
  return names;
}

}  // namespace vantry::gemfarm
