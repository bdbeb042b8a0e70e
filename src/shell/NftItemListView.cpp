/*
 * Turns the NFT service's records into cards and keeps their scores current. Every update destroys
 * all cards and builds new ones, while score messages write into existing cards through
 * allNftItemViews, so that vector must be emptied whenever the cards are destroyed. A tap on a
 * card comes back here and is passed to the context menu.
 */
#include "shell/NftItemListView.h"

#include "core/Log.h"
#include "engine/Widgets.h"
#include "highscore/HighscoreEntry.h"
#include "nft/NftService.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "shell/NftContextMenu.h"
#include "shell/NftItemView.h"

namespace vantry {

void NftItemListView::OnEnable() {
  Subscribe();
  UpdateContent();
}

// A second try, for the case that no router was registered yet at the first OnEnable.
void NftItemListView::Start() { Subscribe(); }

void NftItemListView::Subscribe() {
  auto router = ServiceFactory::Instance().Resolve<MessageRouter>();
  if (_subscribed || !router) return;
  // Set only once a router was found, so an attempt without one can be repeated.
  _subscribed = true;
  router->AddHandler(Handler<NftSelectedMessage>::Bind(this, &NftItemListView::OnNFtSelectedMessage));
  router->AddHandler(Handler<NewHighscoreLoadedMessage>::Bind(this, &NftItemListView::OnHighscoreLoadedMessage));
}

void NftItemListView::UpdateContent() {
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  // Returns before Clear, so the present cards stay when there is no service to refill from.
  if (!nfts) return;
  Clear();
  // A copy: a card's creation must not see the list change under it.
  auto records = nfts->MetaPlexNFts;
  for (const auto& nft : records) InstantiateListNftItem(nft);
}

void NftItemListView::Clear() {
  if (ItemRoot) {
    // Walks the children of ItemRoot rather than the views, which also removes a card that had no
    // NftItemView and was never listed.
    auto children = ItemRoot->Children();  // a copy: destruction may touch the parent's list
    for (engine::GameObject* child : children) GetScene().Destroy(*child);
  }
  allNftItemViews.clear();
}

// Both comparisons are exact and case-sensitive. With FilterSymbol "A" and BlackList "B" only "A"
// passes; with both set to "A" nothing does.
bool NftItemListView::Accepts(const VantryNft& nft) const {
  const std::string& symbol = nft.MetaplexData.data.symbol;
  if (nft.MetaplexData.mint.empty()) return false;
  if (!FilterSymbol.empty() && symbol != FilterSymbol) return false;
  return BlackList.empty() || symbol != BlackList;
}

void NftItemListView::InstantiateListNftItem(const std::shared_ptr<VantryNft>& nft) {
  if (!nft || !Accepts(*nft) || !ItemRoot || !itemTemplate) return;
  engine::GameObject& item = GetScene().Instantiate(itemTemplate, ItemRoot);
  // The card's name is how tests and automation find an NFT on screen.
  item.SetName("NftItem:" + nft->MetaplexData.mint);
  auto* view = item.GetComponent<NftItemView>();
  if (!view) {
    core::Log::Warning("The NFT card template has no NftItemView");
    return;
  }
  view->SetData(nft, [this](NftItemView& clicked) { OnItemClicked(clicked); });
  allNftItemViews.push_back(view);
}

void NftItemListView::OnItemClicked(NftItemView& itemView) {
  core::Log::Info("Item Clicked: " + (itemView.CurrentNft ? itemView.CurrentNft->MetaplexData.data.name : ""));
  if (auto menu = ServiceFactory::Instance().Resolve<NftContextMenu>(true)) menu->Open(itemView);
}

// A card sets its selection marker only in SetData, so the old and the new selection both need
// rebuilding.
void NftItemListView::OnNFtSelectedMessage(const NftSelectedMessage& /*message*/) { UpdateContent(); }

void NftItemListView::OnHighscoreLoadedMessage(const NewHighscoreLoadedMessage& message) {
  const HighscoreEntry* entry = message.HighscoreEntry;
  // An empty key would be found in every mint.
  if (!entry || entry->Seed.empty()) return;
  // Does not stop at the first match, so every card whose mint contains the seed gets the score.
  // Cards without a score text are passed over.
  for (NftItemView* view : allNftItemViews) {
    if (!view->CurrentNft || !view->PowerLevel) continue;
    if (view->CurrentNft->MetaplexData.mint.find(entry->Seed) != std::string::npos)
      view->PowerLevel->text = "Score: " + std::to_string(entry->Highscore);
  }
}

}  // namespace vantry
