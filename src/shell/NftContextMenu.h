#pragma once
// NftContextMenu: the menu that opens over an NFT card, to select the NFT as the player's character or to
// burn it. Registers itself in the service registry when created. Main thread only.
//
// Burning: the menu sends the burn, tells the player it was sent, follows it to confirmed and then drops
// the NFT from the NFT service's records and rebuilds the lists it was given (the burn service itself
// reloads nothing). A refused burn is told as a notice with the node's reason.

#include <memory>
#include <vector>

#include "core/Task.h"
#include "engine/Component.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace engine {
class Button;
class Text;
}  // namespace engine

class NftItemListView;
class NftItemView;

class NftContextMenu : public engine::Component {
 public:
  // Editor-set parts.
  engine::GameObject* Root = nullptr;
  engine::Button* CloseButton = nullptr;
  engine::Button* BurnButton = nullptr;
  engine::Button* SelectButton = nullptr;
  engine::Text* NftNameText = nullptr;
  engine::Text* PowerLevelText = nullptr;
  // The lists rebuilt after a confirmed burn. Editor-set.
  std::vector<NftItemListView*> Lists;
  // Vertical limits for the menu's centre when it moves to a card, canvas units. Editor-set.
  float MinY = -400, MaxY = 400;

  // The NFT the menu was opened for.
  std::shared_ptr<VantryNft> currentNft;

  void Awake() override;
  void Open(NftItemView& nftItemView);
  void Close();
  void OnSelectClicked();
  void OnBurnClicked();
  void OnCloseButtonClicked() { Close(); }

 private:
  core::Task<void> Burn(std::shared_ptr<VantryNft> nft);
  void DropBurned(const std::shared_ptr<VantryNft>& nft);
  void Notice(const std::string& text);
};

}  // namespace vantry
