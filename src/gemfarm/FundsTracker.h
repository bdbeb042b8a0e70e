#pragma once
// FundsTracker: the token totals of one farm reward (24 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FundsTracker {
  // In the reward mint's smallest unit, as the two below.
  std::uint64_t TotalFunded = 0;
  std::uint64_t TotalRefunded = 0;
  std::uint64_t TotalAccruedToStakers = 0;

  // Writes the record at initialOffset; yields the bytes written (24).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FundsTracker& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("TotalFunded", self.TotalFunded);
    visit("TotalRefunded", self.TotalRefunded);
    visit("TotalAccruedToStakers", self.TotalAccruedToStakers);
  }

  friend bool operator==(const FundsTracker&, const FundsTracker&) = default;
};

}  // namespace vantry::gemfarm
