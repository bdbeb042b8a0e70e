#pragma once
// VantryNft: one NFT as the whole game sees it — its Metaplex metadata (on-chain part and off-chain
// document), its image, the metadata account as read from the chain and the wallet's token account.
// Field names are also the keys of the NFT cache file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chain/AccountInfo.h"
#include "chain/TokenAccountInfo.h"

namespace vantry {

namespace engine {
class Texture;
}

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

struct VantryNft {
  VantryNft() = default;
  explicit VantryNft(NftMetadata metadata) : MetaplexData(std::move(metadata)) {}

  NftMetadata MetaplexData;
  std::optional<chain::AccountInfo> AccountInfo;      // not cached
  std::optional<chain::TokenAccount> TokenAccount;    // set by the NFT service; not cached
};

}  // namespace vantry
