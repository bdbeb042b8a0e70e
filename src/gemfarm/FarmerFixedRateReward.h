#pragma once
// FarmerFixedRateReward: a farmer's view of a fixed-rate reward (schedule size + 48 bytes on the wire:
// 67 to 115).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FixedRateSchedule.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FarmerFixedRateReward {
  // Unix seconds, as the two below.
  std::uint64_t BeginStakingTs = 0;
  std::uint64_t BeginScheduleTs = 0;
  std::uint64_t LastUpdatedTs = 0;
  // The schedule in force when the farmer staked.
  FixedRateSchedule PromisedSchedule{};
  // Seconds.
  std::uint64_t PromisedDuration = 0;
  std::array<std::uint8_t, 16> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (schedule + 48).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FarmerFixedRateReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("BeginStakingTs", self.BeginStakingTs);
    visit("BeginScheduleTs", self.BeginScheduleTs);
    visit("LastUpdatedTs", self.LastUpdatedTs);
    visit("PromisedSchedule", self.PromisedSchedule);
    visit("PromisedDuration", self.PromisedDuration);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const FarmerFixedRateReward&, const FarmerFixedRateReward&) = default;
};

}  // namespace vantry::gemfarm
