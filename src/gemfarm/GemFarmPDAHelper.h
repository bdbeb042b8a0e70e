#pragma once
// GemFarmPDAHelper: the fixed addresses of the one gem farm the game stakes in, and the program-derived
// addresses the staking service needs. Derivation is local (no network).

#include <cstdint>
#include <optional>
#include <string_view>

#include "chain/ProgramIds.h"
#include "chain/PublicKey.h"

namespace vantry::gemfarm {

struct GemFarmPDAHelper {
  // The gem-farm program.
  static constexpr chain::PublicKey FarmProgramm = chain::programs::GemFarm;
  // The one farm the staking service works with.
  static constexpr chain::PublicKey Farm = chain::programs::GameFarm;
  // SHA-256 of this text begins with the RefreshFarmer discriminator.
  static constexpr std::string_view RefreshFarmInstructionIdentifier = "global:refresh_farmer";

  // The farmer account of `walletPubKey` in Farm: seeds "farmer", Farm, the wallet key; program
  // FarmProgramm. Sets `farmerBump` on success; on failure logs "Could not find farmer address" as an
  // error and yields none.
  static std::optional<chain::PublicKey> FindFarmerPDA(const chain::PublicKey& walletPubKey, std::uint8_t& farmerBump);
  // Farm's authority: seed Farm; program FarmProgramm. The same contract as FindFarmerPDA.
  static std::optional<chain::PublicKey> FindFarmAuthorityPDA(std::uint8_t& farmAuthBump);
  // The farmer account of `walletPubKey` in `farm` (the cluster's farm, which need not be Farm).
  static std::optional<chain::PublicKey> FindFarmerPDA(const chain::PublicKey& walletPubKey,
                                                       const chain::PublicKey& farm, std::uint8_t& farmerBump);
};

}  // namespace vantry::gemfarm
