#pragma once
// FarmConfig: a farm's staking periods and unstaking fee (24 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FarmConfig {
  // Seconds a farmer must stay staked.
  std::uint64_t MinStakingPeriodSec = 0;
  // Seconds between unstaking and withdrawing.
  std::uint64_t CooldownPeriodSec = 0;
  // Lamports charged for unstaking.
  std::uint64_t UnstakingFeeLamp = 0;

  // Writes the record at initialOffset; yields the bytes written (24).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FarmConfig& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("MinStakingPeriodSec", self.MinStakingPeriodSec);
    visit("CooldownPeriodSec", self.CooldownPeriodSec);
    visit("UnstakingFeeLamp", self.UnstakingFeeLamp);
  }

  friend bool operator==(const FarmConfig&, const FarmConfig&) = default;
};

}  // namespace vantry::gemfarm
