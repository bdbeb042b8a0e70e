#pragma once
// FixedRateSchedule: a base rate, up to three tiers and a denominator (19 bytes on the wire, plus 16 for
// each tier present: 19, 35, 51 or 67).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/TierConfig.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FixedRateSchedule {
  // Reward per rarity point and second before any tier applies (before the denominator).
  std::uint64_t BaseRate = 0;
  // Absent tiers take one tag byte on the wire; a tag other than 1 reads as absent.
  std::optional<TierConfig> Tier1{};
  std::optional<TierConfig> Tier2{};
  std::optional<TierConfig> Tier3{};
  // Every rate above is divided by this.
  std::uint64_t Denominator = 0;

  // Writes the record at initialOffset; yields the bytes written (19 to 67).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FixedRateSchedule& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("BaseRate", self.BaseRate);
    visit("Tier1", self.Tier1);
    visit("Tier2", self.Tier2);
    visit("Tier3", self.Tier3);
    visit("Denominator", self.Denominator);
  }

  friend bool operator==(const FixedRateSchedule&, const FixedRateSchedule&) = default;
};

}  // namespace vantry::gemfarm
