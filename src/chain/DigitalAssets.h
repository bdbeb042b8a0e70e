#pragma once
// The records of the Digital Asset Standard (DAS) API that indexing providers add to a node:
// getAssetsByOwner's page of assets, each reduced to what the game lists. A DAS answer comes from an
// indexer, not the chain: every field is checked, and an item that cannot be read is left out with its
// reason rather than failing the page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantry::chain {

struct DigitalAssetCreator {
  std::string address;  // base58
  bool verified = false;
  std::int32_t share = 0;
};

// One item of a page. Texts the indexer left out are empty.
struct DigitalAsset {
  std::string id;             // base58: the mint, or for a compressed asset its asset id
  std::string interfaceName;  // "V1_NFT", "ProgrammableNFT", "FungibleToken", …
  bool compressed = false;    // a leaf of a Bubblegum tree: no mint, no token account, no metadata account
  bool burnt = false;
  std::string jsonUri;  // the off-chain document
  std::string name;
  std::string symbol;
  std::string tokenStandard;    // "NonFungible", "ProgrammableNonFungible", …
  std::string updateAuthority;  // the authority with the "full" scope, base58
  std::vector<DigitalAssetCreator> creators;
  std::int32_t sellerFeeBasisPoints = 0;
  std::string owner;  // base58
  bool frozen = false;
  // token_info (providers send it with showFungible): the holding's program, account and raw balance.
  std::string tokenProgram;
  std::string tokenAccount;
  std::optional<std::uint64_t> balance;
  std::optional<int> decimals;

  // A fungible holding (a token, not an NFT), as the indexer classes it.
  bool Fungible() const { return interfaceName == "FungibleToken" || interfaceName == "FungibleAsset"; }
};

// One page of getAssetsByOwner.
struct DigitalAssetPage {
  std::optional<std::uint64_t> total;  // some providers count the whole listing, some this page
  std::vector<DigitalAsset> items;
  // Why items were left out, one line each, for the log; `itemsSeen` counts every item of the answer.
  std::vector<std::string> skipped;
  std::size_t itemsSeen = 0;
};

}  // namespace vantry::chain
