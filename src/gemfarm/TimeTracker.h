#pragma once
// TimeTracker: the clocks of one farm reward (24 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct TimeTracker {
  // Seconds.
  std::uint64_t DurationSec = 0;
  // Unix seconds.
  std::uint64_t RewardEndTs = 0;
  // Unix seconds.
  std::uint64_t LockEndTs = 0;

  // Writes the record at initialOffset; yields the bytes written (24).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             TimeTracker& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("DurationSec", self.DurationSec);
    visit("RewardEndTs", self.RewardEndTs);
    visit("LockEndTs", self.LockEndTs);
  }

  friend bool operator==(const TimeTracker&, const TimeTracker&) = default;
};

}  // namespace vantry::gemfarm
