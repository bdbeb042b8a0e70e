#pragma once
// VariableRateReward: the variable-rate state of one farm reward (72 bytes on the wire).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/Number128.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct VariableRateReward {
  Number128 RewardRate{};
  // Unix seconds.
  std::uint64_t RewardLastUpdatedTs = 0;
  Number128 AccruedRewardPerRarityPoint{};
  std::array<std::uint8_t, 32> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (72).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             VariableRateReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("RewardRate", self.RewardRate);
    visit("RewardLastUpdatedTs", self.RewardLastUpdatedTs);
    visit("AccruedRewardPerRarityPoint", self.AccruedRewardPerRarityPoint);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const VariableRateReward&, const VariableRateReward&) = default;
};

}  // namespace vantry::gemfarm
