#pragma once
// Farm: the on-chain state of one gem farm (813 bytes of fields plus the two reward schedules: 851 to 947;
// real accounts are longer, and the bytes after the fields are ignored).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "gemfarm/FarmConfig.h"
#include "gemfarm/FarmReward.h"
#include "gemfarm/MaxCounts.h"
#include "gemfarm/WireRecord.h"

namespace vantry::gemfarm {

struct Farm {
  // The first 8 bytes of every Farm account: SHA-256("account:Farm")[0..8], kept as constants (never
  // hashed at run time). The base58 text is the filter value of program-wide queries.
  static constexpr std::uint64_t ACCOUNT_DISCRIMINATOR = 0xFA3540FAFDD39CA1;
  static constexpr std::array<std::uint8_t, 8> ACCOUNT_DISCRIMINATOR_BYTES{0xA1, 0x9C, 0xD3, 0xFD,
                                                                           0xFA, 0x40, 0x35, 0xFA};
  static constexpr std::string_view ACCOUNT_DISCRIMINATOR_B58 = "U2qzmZH87sw";

  // Farm layout version.
  std::uint16_t Version = 0;
  chain::PublicKey FarmManager{};
  // Receives the unstaking fees.
  chain::PublicKey FarmTreasury{};
  // The farm's program-derived authority, and the seed and bump it was derived with.
  chain::PublicKey FarmAuthority{};
  chain::PublicKey FarmAuthoritySeed{};
  std::array<std::uint8_t, 1> FarmAuthorityBumpSeed{};
  // The gem bank that holds the farmers' vaults.
  chain::PublicKey Bank{};
  FarmConfig Config{};
  std::uint64_t FarmerCount = 0;
  std::uint64_t StakedFarmerCount = 0;
  std::uint64_t GemsStaked = 0;
  std::uint64_t RarityPointsStaked = 0;
  std::uint64_t AuthorizedFunderCount = 0;
  FarmReward RewardA{};
  FarmReward RewardB{};
  gemfarm::MaxCounts MaxCounts{};
  std::array<std::uint8_t, 32> Reserved{};
  std::array<std::uint8_t, 16> Reserved2{};
  std::array<std::uint8_t, 4> Reserved3{};

  // One whole account's data from offset 0. None when it is not a Farm (another discriminator); a
  // failure ("out of range") when it is shorter than its fields.
  [[nodiscard]] static core::Result<std::optional<Farm>> Deserialize(core::ByteView data) {
    return ReadAccount<Farm>(data);
  }

  // The fields after the discriminator, in account order.
  template <class Visit, class Self>
  static void Fields(Visit& visit, Self& self) {
    visit("Version", self.Version);
    visit("FarmManager", self.FarmManager);
    visit("FarmTreasury", self.FarmTreasury);
    visit("FarmAuthority", self.FarmAuthority);
    visit("FarmAuthoritySeed", self.FarmAuthoritySeed);
    visit("FarmAuthorityBumpSeed", self.FarmAuthorityBumpSeed);
    visit("Bank", self.Bank);
    visit("Config", self.Config);
    visit("FarmerCount", self.FarmerCount);
    visit("StakedFarmerCount", self.StakedFarmerCount);
    visit("GemsStaked", self.GemsStaked);
    visit("RarityPointsStaked", self.RarityPointsStaked);
    visit("AuthorizedFunderCount", self.AuthorizedFunderCount);
    visit("RewardA", self.RewardA);
    visit("RewardB", self.RewardB);
    visit("MaxCounts", self.MaxCounts);
    visit("Reserved", self.Reserved);
    visit("Reserved2", self.Reserved2);
    visit("Reserved3", self.Reserved3);
  }

  friend bool operator==(const Farm&, const Farm&) = default;
};

}  // namespace vantry::gemfarm
