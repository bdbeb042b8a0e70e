#pragma once
// FarmReward: one reward pot of a farm (schedule size + 257 bytes on the wire: 276 to 324). The
// fixed-rate part comes before the variable-rate part.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FixedRateReward.h"
#include "gemfarm/FundsTracker.h"
#include "gemfarm/RewardType.h"
#include "gemfarm/TimeTracker.h"
#include "gemfarm/VariableRateReward.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct FarmReward {
  chain::PublicKey RewardMint{};
  // The token account that holds the reward.
  chain::PublicKey RewardPot{};
  gemfarm::RewardType RewardType = gemfarm::RewardType::Variable;
  FixedRateReward FixedRate{};
  VariableRateReward VariableRate{};
  FundsTracker Funds{};
  TimeTracker Times{};
  std::array<std::uint8_t, 32> Reserved{};

  // Writes the record at initialOffset; yields the bytes written (schedule + 257).
  [[nodiscard]] core::Result<std::size_t> Serialize(std::span<std::uint8_t> data, std::size_t initialOffset) const {
    return WriteRecord(*this, data, initialOffset);
  }
  // Reads a record at initialOffset into `result`; yields the bytes consumed.
  [[nodiscard]] static core::Result<std::size_t> Deserialize(core::ByteView data, std::size_t initialOffset,
                                                             FarmReward& result) {
    return ReadRecord(data, initialOffset, result);
  }

  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("RewardMint", self.RewardMint);
    visit("RewardPot", self.RewardPot);
    visit("RewardType", self.RewardType);
    visit("FixedRate", self.FixedRate);
    visit("VariableRate", self.VariableRate);
    visit("Funds", self.Funds);
    visit("Times", self.Times);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const FarmReward&, const FarmReward&) = default;
};

}  // namespace vantry::gemfarm
