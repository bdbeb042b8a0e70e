#pragma once
// FarmerVariableRateReward: a farmer's view of a variable-rate reward (32 bytes on the wire).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/Number128.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FarmerVariableRateReward {
  Number128 LastRecordedAccruedRewardPerRarityPoint{};
  std::array<std::uint8_t, 16> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (32).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FarmerVariableRateReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("LastRecordedAccruedRewardPerRarityPoint", self.LastRecordedAccruedRewardPerRarityPoint);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const FarmerVariableRateReward&, const FarmerVariableRateReward&) = default;
};

}  // namespace vantry::gemfarm
