#pragma once
// NftItemView: one NFT card — image, name, description and highscore — with a button that hands the card
// to whoever listed it. Used by the NFT lists and, alone, by the game-over screen. Main thread only.

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "nft/VantryNft.h"

namespace vantry {

struct HighscoreEntry;

namespace engine {
class Button;
class Image;
class Texture;
class Text;
}  // namespace engine

class NftItemView : public engine::Component {
 public:
  using ClickAction = std::function<void(NftItemView&)>;

  // Editor-set parts of the card.
  engine::Image* Icon = nullptr;
  // Shown in Icon for an NFT without a picture. Editor-set, optional.
  std::shared_ptr<engine::Texture> Placeholder;
  engine::Text* Headline = nullptr;
  engine::Text* Description = nullptr;
  engine::Text* PowerLevel = nullptr;  // "Score: N", or "Loading" before the highscore is known
  engine::Button* Button = nullptr;
  engine::GameObject* SelectionMarker = nullptr;  // shown on the selected NFT's card

  // The NFT shown (both hold the same record).
  std::shared_ptr<VantryNft> CurrentNft;
  std::shared_ptr<VantryNft> currentVantryNft;
  ClickAction onButtonClickedAction;

  void SetData(std::shared_ptr<VantryNft> nft, ClickAction onButtonClicked);
  void OnButtonClicked();

  // The NFT's entry in the highscore service (made when the NFT arrives), or null: no entry yet, or no
  // highscore service in the scene.
  static const HighscoreEntry* EntryOf(const VantryNft& nft);
  // "Score: N" for the NFT's highscore entry, "Loading" while it has none.
  static std::string ScoreText(const VantryNft& nft);
};

}  // namespace vantry
