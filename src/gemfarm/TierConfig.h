#pragma once
// TierConfig: one tier of a fixed-rate schedule (16 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct TierConfig {
  // Reward per rarity point and second while this tier applies (before the denominator).
  std::uint64_t RewardRate = 0;
  // Seconds staked before this tier applies.
  std::uint64_t RequiredTenure = 0;

  // Writes the record at initialOffset; yields the bytes written (16).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             TierConfig& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("RewardRate", self.RewardRate);
    visit("RequiredTenure", self.RequiredTenure);
  }

  friend bool operator==(const TierConfig&, const TierConfig&) = default;
};

}  // namespace vantry::gemfarm
