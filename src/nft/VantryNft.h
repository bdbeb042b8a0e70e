#pragma once
// VantryNft: one NFT as the whole game sees it — its Metaplex metadata (on-chain part and off-chain
// document), its image, the metadata account as read from the chain and the wallet's token account.
// Field names are also the keys of the NFT cache file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain/AccountInfo.h"
#include "chain/TokenAccountInfo.h"

namespace vantry {

namespace engine {
class Texture;
}
namespace chain {
class RpcClient;
struct TokenMetadata;
}  // namespace chain
namespace core {
template <class T>
class Result;
template <class T>
class Task;
}  // namespace core

struct NftCreator {
  std::string address;
  bool verified = false;
  std::int32_t share = 0;
};

struct NftAttribute {
  std::string trait_type;
  std::string value;
};

struct NftFile {
  std::string uri;
  std::string type;
};

struct NftProperties {
  std::vector<NftFile> files;
  std::string category;
  std::vector<NftCreator> creators;
};

// The off-chain JSON document.
struct NftJson {
  std::string name;
  std::string description;
  std::string previewUrl;
  std::string image;
  std::vector<NftAttribute> attributes;
  NftProperties properties;
};

// The on-chain data of the metadata account.
struct NftOnChainData {
  std::string name;
  std::string symbol;
  std::string url;  // URI of the off-chain document
  std::int32_t seller_fee_basis_points = 0;
  std::vector<NftCreator> creators;
  std::optional<NftJson> json;
};

struct NftImage {
  std::string name;       // set for the dummy NFT only
  std::string extension;  // set for the dummy NFT only
  std::string externalUrl;
  std::shared_ptr<engine::Texture> file;
};

struct NftMetadata {
  std::string authority;  // update authority, base58
  std::string mint;       // base58
  NftOnChainData data;
  std::optional<NftImage> nftImage;  // never written to the cache
};

// The mints that turned out not to be NFTs; stored as JSON text under the preference "IgnoredTokenList".
struct IgnoreTokenList {
  std::vector<std::string> TokenList;
};

struct VantryNft {
  VantryNft() = default;
  explicit VantryNft(NftMetadata metadata) : MetaplexData(std::move(metadata)) {}

  // ---- lookup of a mint (main thread; see VantryNft.cpp and NftLoadPipeline) ----
  // The NFT of `mint`: from the disk cache when allowed and complete (no metadata address is derived
  // then), else from its metadata account, its document and its image, which are then cached. None for a
  // mint that is not an NFT (it goes on the ignore list) or is not a key at all. Fails only when reading
  // the metadata account fails.
  static core::Task<core::Result<std::optional<VantryNft>>> TryGetNftData(std::string mint,
                                                                          chain::RpcClient& connection,
                                                                          bool tryUseLocalContent);
  // The same, where clearing the ignore list (which a lookup without cache does first) is up to the caller:
  // a load of many mints clears it once, so the mints it finds not to be NFTs stay on it.
  static core::Task<core::Result<std::optional<VantryNft>>> TryGetNftData(std::string mint,
                                                                          chain::RpcClient& connection,
                                                                          bool tryUseLocalContent,
                                                                          bool clearIgnoreList);
  static std::optional<VantryNft> TryLoadNftFromLocal(const std::string& mint);
  // The name of `mint`'s cache file with `extension` (".json", ".png") in the data files; none when the
  // mint is not a key (only a key may become a file name).
  static std::optional<std::string> CacheFile(const std::string& mint, const char* extension);
  // The record of a cache file pair's bytes, with its image; none when either does not decode, so a
  // broken cache file is fetched again, never shown. Any thread.
  static std::optional<VantryNft> FromCacheBytes(std::string_view json, std::string_view png);
  // The metadata record of a parsed metadata account (document and image not yet fetched).
  static NftMetadata MetadataFromChain(const chain::TokenMetadata& parsed);
  static IgnoreTokenList GetIgnoreTokenList();
  static bool IsTokenMintIgnored(const std::string& mint);
  static void AddToIgnoredTokenListAndSave(const std::string& mint);
  // A new image of the given size (aspect ratio not kept); the source is unchanged. Any thread.
  static std::shared_ptr<engine::Texture> Resize(const engine::Texture& texture2D, int targetX, int targetY);

  NftMetadata MetaplexData;
  std::optional<chain::AccountInfo> AccountInfo;    // not cached
  std::optional<chain::TokenAccount> TokenAccount;  // set by the NFT service; not cached
  // A compressed NFT (a leaf of a Bubblegum tree, listed by the DAS API): it has no mint account, no token
  // account and no metadata account, so it cannot be burned or scored here. Set by the NFT service; not
  // cached.
  bool Compressed = false;
  static constexpr const char* CompressedNotScorable = "Compressed NFTs cannot be scored here yet.";
};

}  // namespace vantry
