#pragma once
// NftService: loads the NFTs of a wallet and keeps the player's selection. It reads the wallet's token
// accounts, looks up each one with a positive balance, keeps the records in load order (the dummy NFT made
// from the wallet's own key first), and announces progress through messages. The selection is remembered
// in the preference "SelectedNft" (the selected NFT's token account address). Registers itself in the
// service registry when created. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chain/TokenAccountInfo.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace chain {
class WalletBase;
}

class NftService : public engine::Component {
 public:
  static constexpr const char* GlimmetNftMintAuthority = "GsfNSuZFrT2r4xzSndnCSs9tTXwt47etPqU8yFVnDcXd";
  static constexpr const char* SelectedNftKey = "SelectedNft";

  // Loaded records: the dummy first, then the NFTs in token-account order. Emptied when a load succeeds
  // in reading the token accounts.
  std::vector<std::shared_ptr<VantryNft>> MetaPlexNFts;
  // Edge of the square cached NFT images, pixels.
  int NftImageSize = 75;
  // True while a load runs; the list screen shows a busy state then.
  bool IsLoadingTokenAccounts = false;
  std::shared_ptr<VantryNft> SelectedNft;
  // The dummy NFT's image. Set by the scene.
  std::shared_ptr<engine::Texture> LocalDummyNft;

  void Awake() override;

  core::Task<void> RequestNftsFromPublicKey(std::string publicKey, bool tryUseLocalContent);
  // The wallet's SPL token accounts, or none when they could not be read (logged as an error).
  core::Task<std::optional<std::vector<chain::TokenAccount>>> GetOwnedTokenAccounts(std::string publicKey);
  std::shared_ptr<VantryNft> CreateDummyLocalNft(const chain::WalletBase& wallet) const;
  // The stand-in made from the wallet's own key: it has no mint on chain, so it cannot be burned.
  static bool IsDummyNft(const VantryNft& nft);
  void SelectNft(const std::shared_ptr<VantryNft>& nft);
  bool IsNftSelected(const VantryNft& nft) const;
  std::string GetSelectedNftPubKey() const;
  bool OwnsNftOfMintAuthority(const std::string& authority) const;
  std::vector<std::shared_ptr<VantryNft>> GetAllNftsByMintAuthority(const std::string& mintAuthority) const;
  bool IsGlimmetNft(const VantryNft& nft) const;
  // Burns `currentNft` through the burn service (which reloads nothing).
  void BurnNft(const VantryNft& currentNft);

 private:
  core::Task<void> Load(std::string publicKey, bool tryUseLocalContent);
  void Notice(const std::string& text);
};

}  // namespace vantry
