#pragma once
// MaxCounts: the limits of a farm (12 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct MaxCounts {
  std::uint32_t MaxFarmers = 0;
  std::uint32_t MaxGems = 0;
  std::uint32_t MaxRarityPoints = 0;

  // Writes the record at initialOffset; yields the bytes written (12).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             MaxCounts& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("MaxFarmers", self.MaxFarmers);
    visit("MaxGems", self.MaxGems);
    visit("MaxRarityPoints", self.MaxRarityPoints);
  }

  friend bool operator==(const MaxCounts&, const MaxCounts&) = default;
};

}  // namespace vantry::gemfarm
