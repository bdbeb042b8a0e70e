#pragma once
// Farmer: one staker's state in one farm (425 bytes of fields plus the two promised schedules: 463 to 559;
// real accounts are longer, and the bytes after the fields are ignored).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FarmerReward.h"
#include "gemfarm/FarmerState.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct Farmer {
  // The first 8 bytes of every Farmer account: SHA-256("account:Farmer")[0..8], kept as constants.
  static constexpr std::uint64_t ACCOUNT_DISCRIMINATOR = 0xDB1C268262513FFE;
  static constexpr std::array<std::uint8_t, 8> ACCOUNT_DISCRIMINATOR_BYTES{0xFE, 0x3F, 0x51, 0x62,
                                                                           0x82, 0x26, 0x1C, 0xDB};
  static constexpr std::string_view ACCOUNT_DISCRIMINATOR_B58 = "jXX2LSteZVk";

  // The farm this farmer belongs to.
  chain::PublicKey Farm{};
  // The staker's wallet.
  chain::PublicKey Identity{};
  // The farmer's vault in the gem bank.
  chain::PublicKey Vault{};
  FarmerState State = FarmerState::Unstaked;
  std::uint64_t GemsStaked = 0;
  std::uint64_t RarityPointsStaked = 0;
  // Unix seconds, as the one below.
  std::uint64_t MinStakingEndsTs = 0;
  std::uint64_t CooldownEndsTs = 0;
  // Shares of the farm's reward A and reward B.
  FarmerReward RewardA{};
  FarmerReward RewardB{};
  std::array<std::uint8_t, 32> Reserved{};

  // One whole account's data from offset 0. None when it is not a Farmer; a failure ("out of range")
  // when it is shorter than its fields.
  [[nodiscard]] static core::Result<std::optional<Farmer>> Deserialize(core::ByteView data) {
    return ReadAccount<Farmer>(data);
  }

  // The fields after the discriminator, in account order.
  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("Farm", self.Farm);
    visit("Identity", self.Identity);
    visit("Vault", self.Vault);
    visit("State", self.State);
    visit("GemsStaked", self.GemsStaked);
    visit("RarityPointsStaked", self.RarityPointsStaked);
    visit("MinStakingEndsTs", self.MinStakingEndsTs);
    visit("CooldownEndsTs", self.CooldownEndsTs);
    visit("RewardA", self.RewardA);
    visit("RewardB", self.RewardB);
    visit("Reserved", self.Reserved);
  }

  friend bool operator==(const Farmer&, const Farmer&) = default;
};

}  // namespace vantry::gemfarm
