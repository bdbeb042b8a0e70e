/*
 * Derives the farmer and farm authority addresses by calling the chain layer and unpacking its
 * result through Found. On success the address is returned and the bump goes out through the
 * reference parameter.
 */
#include "gemfarm/GemFarmPDAHelper.h"

#include "chain/KnownAddresses.h"
#include "core/Log.h"

namespace vantry::gemfarm {

namespace {

std::optional<chain::PublicKey> Found(const core::Result<chain::ProgramAddress>& found, std::uint8_t& bump) {
  if (!found) {
    // The same line for both derivations.
    core::Log::Error("Could not find farmer address");
    return std::nullopt;
  }
  // Written only on success; after a failure the caller's bump keeps its old value, so test the
  // returned optional first.
  bump = found->bump;
  return found->address;
}

}  // namespace

std::optional<chain::PublicKey> GemFarmPDAHelper::FindFarmerPDA(const chain::PublicKey& walletPubKey,
                                                                std::uint8_t& farmerBump) {
  return FindFarmerPDA(walletPubKey, Farm, farmerBump);
}

std::optional<chain::PublicKey> GemFarmPDAHelper::FindFarmerPDA(const chain::PublicKey& walletPubKey,
                                                                const chain::PublicKey& farm,
                                                                std::uint8_t& farmerBump) {
  return Found(chain::FarmerAddress(walletPubKey, farm), farmerBump);
}

// Takes no farm argument, so this bump belongs to Farm even when FindFarmerPDA was given another
// farm.
std::optional<chain::PublicKey> GemFarmPDAHelper::FindFarmAuthorityPDA(std::uint8_t& farmAuthBump) {
  return Found(chain::FarmAuthorityAddress(Farm), farmAuthBump);
}

}  // namespace vantry::gemfarm
