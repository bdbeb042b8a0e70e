/*
 * Each accessor tests its function before the call, since calling an empty std::function throws,
 * and otherwise gives a neutral answer.
 */
#include "game/GameLinks.h"

#include <utility>

namespace vantry {

std::shared_ptr<VantryNft> GameLinks::Selected() const { return SelectedNft ? SelectedNft() : nullptr; }

bool GameLinks::IsSpecial(const VantryNft& nft) const { return IsGlimmetNft && IsGlimmetNft(nft); }

std::uint32_t GameLinks::TotalScore() const { return GetTotalScore ? GetTotalScore() : 0; }

std::optional<GameLinks::Best> GameLinks::Highscore() const {
  return CurrentHighscore ? CurrentHighscore() : std::nullopt;
}

void GameLinks::ShowOnCard(engine::GameObject& card, std::shared_ptr<VantryNft> nft) const {
  if (ShowNftCard) ShowNftCard(card, std::move(nft));
}

GameLinks& GameLinks::Main() {
  // Built on the first call and then shared, so a function set later serves the next query.
  static GameLinks links;
  return links;
}

}  // namespace vantry
