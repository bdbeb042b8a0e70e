/*
 * Fills the menu from a tapped card and carries out its two actions on currentNft. Selecting
 * finishes at once, while a burn runs from the second tap through the Burn coroutine to a status
 * callback, which drops the record and refreshes the lists. The menu may be closed or opened on
 * another NFT in between, so the burn steps carry their own pointer instead of reading currentNft.
 */
#include "shell/NftContextMenu.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/TextLayout.h"
#include "engine/Widgets.h"
#include "highscore/HighscoreEntry.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "shell/NftItemListView.h"
#include "shell/NftItemView.h"
#include "shell/PagedView.h"
#include "shell/TabBarComponent.h"
#include "wallet/TransactionService.h"

namespace vantry {

void NftContextMenu::Awake() {
  ServiceFactory::Instance().RegisterSingleton<NftContextMenu>(this);
  if (Root) Root->SetActive(false);
  if (CloseButton) CloseButton->AddListener([this] { OnCloseButtonClicked(); });
  if (BurnButton) BurnButton->AddListener([this] { OnBurnClicked(); });
  if (SelectButton) SelectButton->AddListener([this] { OnSelectClicked(); });
}

void NftContextMenu::Open(NftItemView& nftItemView) {
  currentNft = nftItemView.CurrentNft;
  if (!currentNft) return;
  if (Root) {
    Root->SetActive(true);
    engine::Vec2 at = nftItemView.Object().WorldPosition();
    engine::Vec2 here = Root->WorldPosition();
    // Only the height follows the card: with the default limits a card at y 620 puts the menu at
    // 400, one at -50 leaves it at -50.
    Root->SetWorldPosition({here.x, std::clamp(at.y, MinY, MaxY)});
  }
  // Must come before the burn button is set up: Disarm hides ConfirmText, which a refusal shows
  // again below with its reason.
  Disarm();
  if (NftNameText) {
    const engine::Text& t = *NftNameText;
    NftNameText->text =
        engine::TextLayout::Elide(currentNft->MetaplexData.data.name, t.fontSize, t.bold, t.Object().transform.size.x);
  }
  if (BurnButton) {
    BurnButton->Object().SetActive(!NftService::IsDummyNft(*currentNft));
    // A compressed NFT keeps the button, dimmed, with the reason where the confirmation goes.
    auto refused = NftService::WhyNotBurnable(*currentNft);
    BurnButton->interactable = !refused;
    if (refused && ConfirmText && !NftService::IsDummyNft(*currentNft)) {
      ConfirmText->text = *refused;
      ConfirmText->Object().SetActive(true);
    }
  }
  const HighscoreEntry* entry = NftItemView::EntryOf(*currentNft);
  // Without an entry (it is made when the NFT arrives) there is nothing to show yet.
  if (PowerLevelText)
    PowerLevelText->text = entry ? "High score: " + std::to_string(entry->Highscore) : "High score: -";
}

void NftContextMenu::Close() {
  Disarm();
  if (Root) Root->SetActive(false);
}

void NftContextMenu::Disarm() {
  _burnArmed = false;
  if (ConfirmText) ConfirmText->Object().SetActive(false);
  if (BurnCaption) BurnCaption->text = BurnLabel;
}

void NftContextMenu::OnSelectClicked() {
  if (!currentNft) return;
  // A copy, so the notices below still speak of the selected NFT if code reached through SelectNft
  // changes currentNft.
  std::shared_ptr<VantryNft> nft = currentNft;
  if (auto nfts = ServiceFactory::Instance().Resolve<NftService>()) nfts->SelectNft(nft);
  Notice(nft->MetaplexData.data.name + " selected");
  // The character flies with the NFT's picture; without one it is the house bird, and the player is told.
  if (!nft->MetaplexData.nftImage || !nft->MetaplexData.nftImage->file)
    Notice("No picture for " + nft->MetaplexData.data.name + ": it flies as the house bird");
  Close();
  // Asks for an existing tab bar only, so that a scene without one does not get one created here.
  if (auto tabs = ServiceFactory::Instance().Resolve<TabBarComponent>(true); tabs && tabs->PagedView)
    tabs->PagedView->ChangePage(1);
}

void NftContextMenu::OnBurnClicked() {
  if (!currentNft || NftService::IsDummyNft(*currentNft)) return;
  // Tested again although Open dims the button, since this method is public and can be called
  // without it.
  if (auto refused = NftService::WhyNotBurnable(*currentNft)) {
    Notice(*refused);
    return;
  }
  // The first tap only arms and asks; the caption change shows that the next tap burns.
  if (!_burnArmed) {
    _burnArmed = true;
    if (ConfirmText) {
      ConfirmText->text = "Burn " + currentNft->MetaplexData.data.name + "? This cannot be undone.";
      ConfirmText->Object().SetActive(true);
    }
    if (BurnCaption) BurnCaption->text = ConfirmBurnLabel;
    return;
  }
  // Disarmed before the burn starts, so a further tap asks again instead of sending a second burn
  // straight away.
  Disarm();
  core::StartDetached(Burn(currentNft));
}

// Takes the pointer by value so that the coroutine holds its own share: BurnAsync gets a reference
// to the record, which must outlive the wait even if the menu moves to another NFT.
core::Task<void> NftContextMenu::Burn(std::shared_ptr<VantryNft> nft) {
  auto burner = ServiceFactory::Instance().Resolve<MetaPlexInteractionService>();
  if (!burner) co_return;
  std::string name = nft->MetaplexData.data.name;
  auto burning = burner->BurnAsync(*nft);
  auto sent = co_await burning;
  if (!sent) {
    Notice("Burn of " + name + " failed: " + sent.Error());
    co_return;
  }
  Notice("Burning " + name + "...");
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  if (!transactions) co_return;
  // The status check is not awaited, so this coroutine may be over when the callback runs; the
  // callback therefore captures its own copies of the pointer and the name.
  transactions->CheckSignatureStatus(
      sent->ToBase58(),
      [this, nft, name] {
        Notice(name + " burned");
        DropBurned(nft);
        ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(SolBalanceChangedMessage{});
      },
      TransactionService::TransactionResult::confirmed);
}

// Matches by pointer, not by mint. The record is erased before the lists are updated because
// UpdateContent builds its cards from MetaPlexNFts. The menu closes only if it still shows the
// burned NFT, leaving one opened on another NFT alone.
void NftContextMenu::DropBurned(const std::shared_ptr<VantryNft>& nft) {
  if (auto nfts = ServiceFactory::Instance().Resolve<NftService>()) std::erase(nfts->MetaPlexNFts, nft);
  if (currentNft == nft) Close();
  for (NftItemListView* list : Lists) list->UpdateContent();
}

void NftContextMenu::Notice(const std::string& text) {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) router->RaiseMessage(ShowBlimpMessage(text));
}

}  // namespace vantry
