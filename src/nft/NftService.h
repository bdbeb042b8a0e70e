#pragma once
// NftService: loads the NFTs of a wallet and keeps the player's selection. It lists the wallet's holdings,
// looks up each one with a positive balance, keeps the records in load order (the dummy NFT made from the
// wallet's own key first), and announces progress through messages. The selection is remembered in the
// preference "SelectedNft" (the selected NFT's token account address; a compressed NFT's asset id).
// Registers itself in the service registry when created. Main thread only.
//
// Listing: where the node answers the DAS method getAssetsByOwner (asked on the first load; a node that
// answers "method not found" is not asked again), every page of it, which also lists compressed NFTs;
// else, or when the asset listing fails or cannot be read, the token accounts of both token programs.
// Either way the same lookup follows (NftLoadPipeline).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chain/PublicKey.h"
#include "chain/TokenAccountInfo.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace chain {
class RpcClient;
class WalletBase;
}  // namespace chain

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
  // The asset listing: whether to ask for it at all, assets per page (the DAS API's most is 1000), and
  // bounds against a node that pages on for ever or answers too much: past either, the listing stops there
  // (with a warning in the log).
  bool UseAssetListing = true;
  std::uint32_t AssetPageSize = 1000;
  std::size_t MaxAssetPages = 20;
  std::size_t MaxAssets = 10000;

  void Awake() override;

  core::Task<void> RequestNftsFromPublicKey(std::string publicKey, bool tryUseLocalContent);
  // The wallet's SPL token accounts, or none when they could not be read (logged as an error).
  core::Task<std::optional<std::vector<chain::TokenAccount>>> GetOwnedTokenAccounts(std::string publicKey);
  std::shared_ptr<VantryNft> CreateDummyLocalNft(const chain::WalletBase& wallet) const;
  // The stand-in made from the wallet's own key: it has no mint on chain, so it cannot be burned.
  static bool IsDummyNft(const VantryNft& nft);
  // Why `nft` cannot be burned here, for the player; none when it can.
  static std::optional<std::string> WhyNotBurnable(const VantryNft& nft);
  static constexpr const char* CompressedNotBurnable = "Compressed NFTs cannot be burned here yet.";
  void SelectNft(const std::shared_ptr<VantryNft>& nft);
  bool IsNftSelected(const VantryNft& nft) const;
  std::string GetSelectedNftPubKey() const;
  bool OwnsNftOfMintAuthority(const std::string& authority) const;
  std::vector<std::shared_ptr<VantryNft>> GetAllNftsByMintAuthority(const std::string& mintAuthority) const;
  bool IsGlimmetNft(const VantryNft& nft) const;
  // Burns `currentNft` through the burn service (which reloads nothing).
  void BurnNft(const VantryNft& currentNft);

 private:
  // One holding of the listing: its token account (for a compressed NFT, its asset id stands in for the
  // account) and, for an asset without a metadata account, what the listing said of it.
  struct Holding {
    chain::TokenAccount account;
    std::optional<NftMetadata> listed;
    bool compressed = false;
  };
  core::Task<void> Load(std::string publicKey, bool tryUseLocalContent);
  // The wallet's holdings: by the asset listing where the node answers it, else by its token accounts;
  // none when neither could be read.
  core::Task<std::optional<std::vector<Holding>>> ListHoldings(chain::RpcClient& rpc, std::string publicKey);
  // The holdings by getAssetsByOwner; none when the node does not answer it usably (then the token accounts
  // are read instead).
  core::Task<std::optional<std::vector<Holding>>> ListAssets(chain::RpcClient& rpc, chain::PublicKey owner);
  void Notice(const std::string& text);
};

}  // namespace vantry
