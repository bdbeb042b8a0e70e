#pragma once
// The message records that travel over the MessageRouter. Each kind is its own class with no common base:
// delivery is by exact type. Records are created for one raise and kept by nobody.
// ShowBlimpMessage is declared with BlimpSystem.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "chain/TokenAccountInfo.h"

namespace vantry {

// Held by pointer only: the records live with the subsystems that raise them (highscore/, nft/).
struct HighscoreEntry;
struct VantryNft;

// The score of the current run after a change.
struct ScoreChangedMessage {
  std::int32_t NewScore = 0;
};

// The entry of one NFT whose highscore account was just read. Points into the highscore service's table.
struct NewHighscoreLoadedMessage {
  explicit NewHighscoreLoadedMessage(::vantry::HighscoreEntry& entry) : HighscoreEntry(&entry) {}
  ::vantry::HighscoreEntry* HighscoreEntry;
};

// An NFT that finished loading. The record is shared with the NFT service, which owns the loaded list.
struct NftArrivedMessage {
  explicit NftArrivedMessage(std::shared_ptr<VantryNft> newNFt) : NewNFt(std::move(newNFt)) {}
  std::shared_ptr<VantryNft> NewNFt;
};

// The NFT that has just become the selected one.
struct NftSelectedMessage {
  explicit NftSelectedMessage(std::shared_ptr<VantryNft> newNFt) : NewNFt(std::move(newNFt)) {}
  std::shared_ptr<VantryNft> NewNFt;
};

// Loading the wallet's NFTs has begun.
struct NftLoadingStartedMessage {};

// The owner's token accounts have been listed (every one, before any is looked at); raised once per load
// that got them.
struct TokenAccountsListedMessage {
  std::size_t Count = 0;
};

// Loading the wallet's NFTs has ended (not raised when the token accounts could not be read).
struct NftLoadingFinishedMessage {};

// A token account with a positive balance that is not an NFT the game could load.
struct TokenArrivedMessage {
  explicit TokenArrivedMessage(chain::TokenAccountInfoDetails details) : TokenAccountInfoDetails(std::move(details)) {}
  chain::TokenAccountInfoDetails TokenAccountInfoDetails;
};

// A transaction that changes the wallet's SOL balance has gone through; read the balance again.
struct SolBalanceChangedMessage {};

// The player logged out (or deleted the in-app wallet): nobody is logged in; show the login screen.
struct WalletLoggedOutMessage {};

}  // namespace vantry
