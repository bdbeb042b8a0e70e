#pragma once
// NftPowerLevelService: the power of NFTs of the special collection, from the trait values of their
// document (every other NFT has power 1), and the total over the loaded NFTs. Registers itself in the
// service registry. PowerLevelWidget shows the total and recomputes it whenever an NFT arrives.

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "nft/VantryNft.h"
#include "services/Messages.h"

namespace vantry {

namespace engine {
class Text;
}

class NftPowerLevelService : public engine::Component {
 public:
  static constexpr std::int32_t BasePower = 5;
  static constexpr std::int32_t UnknownTraitPower = 3;

  void Awake() override;
  std::int32_t GetPowerLevelFromNft(const VantryNft& nft) const;
  std::int32_t CalculateGlimmetPower(const VantryNft& nft) const;
  // Over NftService.MetaPlexNFts, in list order; 0 when nothing is loaded.
  float GetTotalPowerLevel() const;
  // The power of one trait value, compared exactly.
  static std::int32_t TraitPower(const std::string& value);
};

class PowerLevelWidget : public engine::Component {
 public:
  engine::Text* TotalPowerLevelText = nullptr;
  void Start() override;
  void OnNftArrived(const NftArrivedMessage& message);
};

}  // namespace vantry
