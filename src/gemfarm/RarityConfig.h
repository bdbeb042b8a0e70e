#pragma once
// RarityConfig: how many rarity points one NFT of a mint counts for (34 bytes on the wire).

#include <cstddef>
#include <cstdint>
#include <span>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct RarityConfig {
  // The NFT mint.
  chain::PublicKey Mint{};
  std::uint16_t RarityPoints = 0;

  // Writes the record at initialOffset; yields the bytes written (34).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             RarityConfig& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("Mint", self.Mint);
    visit("RarityPoints", self.RarityPoints);
  }

  friend bool operator==(const RarityConfig&, const RarityConfig&) = default;
};

}  // namespace vantry::gemfarm
