#pragma once
// NftItemListView: one list of NFT cards under ItemRoot, narrowed by a symbol filter and a symbol black
// list, rebuilt from the NFT service's records when it becomes active, when loading finishes and when an
// NFT is selected; each card's score follows NewHighscoreLoadedMessage. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Scene.h"
#include "nft/VantryNft.h"

namespace vantry {

class NftItemView;
struct NftSelectedMessage;
struct NewHighscoreLoadedMessage;

class NftItemListView : public engine::Component {
 public:
  // Editor-set: where cards go and the recipe of one card (its root carries an NftItemView).
  engine::GameObject* ItemRoot = nullptr;
  engine::Template itemTemplate;
  // When not empty, only NFTs with exactly this symbol are listed.
  std::string FilterSymbol;
  // When not empty, NFTs with exactly this symbol are left out (one symbol).
  std::string BlackList;
  // The cards shown, in creation order.
  std::vector<NftItemView*> allNftItemViews;

  void OnEnable() override;
  void Start() override;

  void UpdateContent();
  void Clear();
  void InstantiateListNftItem(const std::shared_ptr<VantryNft>& nft);
  void AddNFt(const std::shared_ptr<VantryNft>& nft) { InstantiateListNftItem(nft); }
  void OnItemClicked(NftItemView& itemView);
  void OnNFtSelectedMessage(const NftSelectedMessage& message);
  void OnHighscoreLoadedMessage(const NewHighscoreLoadedMessage& message);

  // Whether `nft` passes this list's filters (a listed NFT needs a mint).
  bool Accepts(const VantryNft& nft) const;

 private:
  // Listens for selections and scores, once; from the first OnEnable on, since a score read may come back
  // in the very frame the list is first shown, before its Start.
  void Subscribe();
  bool _subscribed = false;
};

}  // namespace vantry
