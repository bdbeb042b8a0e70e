#pragma once
// FixedRateReward: the fixed-rate state of one farm reward (schedule size + 40 bytes on the wire).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FixedRateSchedule.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FixedRateReward {
  FixedRateSchedule Schedule{};
  // Reward promised to stakers and not yet paid.
  std::uint64_t ReservedAmount = 0;
  std::array<std::uint8_t, 32> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (schedule + 40).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FixedRateReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("Schedule", self.Schedule);
    visit("ReservedAmount", self.ReservedAmount);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const FixedRateReward&, const FixedRateReward&) = default;
};

}  // namespace vantry::gemfarm
