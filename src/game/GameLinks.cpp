#include "game/GameLinks.h"

namespace vantry {

std::shared_ptr<VantryNft> GameLinks::Selected() const { return SelectedNft ? SelectedNft() : nullptr; }

bool GameLinks::IsSpecial(const VantryNft& nft) const { return IsGlimmetNft && IsGlimmetNft(nft); }

std::uint32_t GameLinks::TotalScore() const { return GetTotalScore ? GetTotalScore() : 0; }

GameLinks& GameLinks::Main() {
  static GameLinks links;
  return links;
}

}  // namespace vantry
