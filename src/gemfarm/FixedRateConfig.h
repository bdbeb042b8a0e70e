#pragma once
// FixedRateConfig: the argument of a fixed-rate funding (schedule size + 16 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FixedRateSchedule.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FixedRateConfig {
  FixedRateSchedule Schedule{};
  // Reward tokens to add to the pot, in the mint's smallest unit.
  std::uint64_t Amount = 0;
  // Seconds the funding runs.
  std::uint64_t DurationSec = 0;

  // Writes the record at initialOffset; yields the bytes written (schedule + 16).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FixedRateConfig& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("Schedule", self.Schedule);
    visit("Amount", self.Amount);
    visit("DurationSec", self.DurationSec);
  }

  friend bool operator==(const FixedRateConfig&, const FixedRateConfig&) = default;
};

}  // namespace vantry::gemfarm
