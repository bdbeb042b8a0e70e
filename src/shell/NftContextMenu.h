#pragma once
// NftContextMenu: the menu that opens over an NFT card, to select the NFT as the player's character or to
// burn it. Registers itself in the service registry when created. Main thread only.
//
// Burning destroys the NFT, so it takes two taps: the first shows "Burn <name>? This cannot be undone."
// and turns the burn button into the confirmation; the second sends the burn. Opening or closing the
// menu disarms it. The dummy NFT (the wallet's own key, no mint on chain) offers no burn; a compressed NFT
// shows the burn button dimmed, with the reason it cannot be burned. The menu sends
// the burn, tells the player it was sent, follows it to confirmed and then drops the NFT from the NFT
// service's records and rebuilds the lists it was given (the burn service itself reloads nothing). A
// refused burn is told as a notice with the node's reason.
//
// A name longer than the menu is cut to fit with "…". Selecting an NFT without a picture (none could be
// had) also says "No picture for <name>: it flies as the house bird".

#include <memory>
#include <string>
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
  // The question shown after the first burn tap, and the burn button's caption. Editor-set, optional.
  engine::Text* ConfirmText = nullptr;
  engine::Text* BurnCaption = nullptr;
  std::string BurnLabel = "Burn";
  std::string ConfirmBurnLabel = "Yes, burn";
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
  // The first burn tap has been made and the next one burns.
  bool BurnArmed() const { return _burnArmed; }

 private:
  core::Task<void> Burn(std::shared_ptr<VantryNft> nft);
  void DropBurned(const std::shared_ptr<VantryNft>& nft);
  void Notice(const std::string& text);
  void Disarm();
  bool _burnArmed = false;
};

}  // namespace vantry
