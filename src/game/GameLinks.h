#pragma once
// GameLinks: the one seam through which the game asks the NFT and highscore services what it needs.
// The NFT service (selection and the special-collection test) and the highscore service (the total of all
// known highscores) are built elsewhere and plug in here: app/ sets these functions once those services
// exist. Until then each answer falls back to "nothing selected", "not special" and a total of 0.
// The selected NFT also reaches the game by NftSelectedMessage; the sprite follows the message. The
// game-over screen reaches the NFT card, the selected NFT's highscore and the submission through here too.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/Task.h"

namespace vantry::engine {
class GameObject;
class Texture;
}  // namespace vantry::engine

namespace vantry {

struct VantryNft;

struct GameLinks {
  // What the game knows of the current player's highscore entry.
  struct Best {
    std::uint32_t Highscore = 0;
    bool AccountLoaded = false;  // the account has been read at least once
  };

  // NftService.SelectedNft: the selected NFT, or null.
  std::function<std::shared_ptr<VantryNft>()> SelectedNft;
  // NftService.IsGlimmetNft: whether an NFT belongs to the special collection (double points).
  std::function<bool(const VantryNft&)> IsGlimmetNft;
  // HighscoreService.GetTotalScore: the sum of the highscores of every NFT the service knows.
  std::function<std::uint32_t()> GetTotalScore;
  // HighscoreService.TryGetCurrentHighscore: the current player's entry, none while there is none.
  std::function<std::optional<Best>()> CurrentHighscore;
  // Shows `nft` on `card`, an NFT card the scene built (the game-over screen's).
  std::function<void(engine::GameObject& card, std::shared_ptr<VantryNft> nft)> ShowNftCard;
  // HighscoreService.SafeHighScore, then the account read back; failures go to the log (and so to the
  // screen). Completes when both have ended: true when the node took the score's transaction.
  std::function<core::Task<bool>(std::shared_ptr<const VantryNft> nft, std::uint32_t score)> SubmitHighscore;

  // The character's own picture (set by the scene): the sprite shown when no NFT image is loaded, and the
  // image the NFT service gives its dummy NFT.
  std::shared_ptr<engine::Texture> FallbackSprite;

  // The answers, with the fallbacks above when a function is not set.
  std::shared_ptr<VantryNft> Selected() const;
  bool IsSpecial(const VantryNft& nft) const;
  std::uint32_t TotalScore() const;
  std::optional<Best> Highscore() const;
  void ShowOnCard(engine::GameObject& card, std::shared_ptr<VantryNft> nft) const;

  // The links of this process.
  static GameLinks& Main();
};

}  // namespace vantry
