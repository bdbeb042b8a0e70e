#pragma once
// FarmerReward: a farmer's share of one farm reward (schedule size + 128 bytes on the wire: 147 to
// 195). The variable-rate part comes before the fixed-rate part, the reverse of FarmReward.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FarmerFixedRateReward.h"
#include "gemfarm/FarmerVariableRateReward.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FarmerReward {
  // In the reward mint's smallest unit, as the one below.
  std::uint64_t PaidOutReward = 0;
  std::uint64_t AccruedReward = 0;
  FarmerVariableRateReward VariableRate{};
  FarmerFixedRateReward FixedRate{};
  std::array<std::uint8_t, 32> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (schedule + 128).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FarmerReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("PaidOutReward", self.PaidOutReward);
    visit("AccruedReward", self.AccruedReward);
    visit("VariableRate", self.VariableRate);
    visit("FixedRate", self.FixedRate);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const FarmerReward&, const FarmerReward&) = default;
};

}  // namespace vantry::gemfarm
