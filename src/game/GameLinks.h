#pragma once
// GameLinks: the one seam through which the game asks the NFT and highscore services what it needs.
// The NFT service (selection and the special-collection test) and the highscore service (the total of all
// known highscores) are built elsewhere and plug in here: app/ sets these functions once those services
// exist. Until then each answer falls back to "nothing selected", "not special" and a total of 0.
// The selected NFT also reaches the game by NftSelectedMessage; the sprite follows the message. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace vantry::engine {
class Texture;
}

namespace vantry {

struct VantryNft;

struct GameLinks {
  // NftService.SelectedNft: the selected NFT, or null.
  std::function<std::shared_ptr<VantryNft>()> SelectedNft;
  // NftService.IsGlimmetNft: whether an NFT belongs to the special collection (double points).
  std::function<bool(const VantryNft&)> IsGlimmetNft;
  // HighscoreService.GetTotalScore: the sum of the highscores of every NFT the service knows.
  std::function<std::uint32_t()> GetTotalScore;

  // The character's own picture (set by the scene): the sprite shown when no NFT image is loaded, and the
  // image the NFT service gives its dummy NFT.
  std::shared_ptr<engine::Texture> FallbackSprite;

  // The answers, with the fallbacks above when a function is not set.
  std::shared_ptr<VantryNft> Selected() const;
  bool IsSpecial(const VantryNft& nft) const;
  std::uint32_t TotalScore() const;

  // The links of this process.
  static GameLinks& Main();
};

}  // namespace vantry
