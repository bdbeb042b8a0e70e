#pragma once
// BridgeWallet: a wallet reached through a WalletBridge (the page's Wallet Standard wallets and injected
// providers). The wallet signs; the game sends its transactions itself and believes nothing the bridge
// brings back until it is checked here: a connected account must be a 32-byte key, a signed transaction
// must be our message byte for byte with a valid signature of the connected account in its slot. A wallet
// that only signs and sends in one step sends itself; the signature it reports must then verify as the
// account's over our message, and the game follows that signature as it follows its own sends.
//
// A wallet that does not answer within ReplySeconds (SilentReplySeconds for a silent reconnect) is given
// up on: the request fails with a reason and a later reply is dropped. When the wallet ends the session
// itself (account changed or removed, disconnect) the account is forgotten, an answer still awaited is
// refused, and OnEnded hears why.
//
// Main thread only; tasks resume on the main thread (from the bridge's replies and the main loop's
// timers). One request at a time.

#include <functional>
#include <memory>
#include <string>

#include "chain/WalletBase.h"
#include "chain/WalletBridge.h"

namespace vantry::chain {

// The Wallet Standard's name of the chain a wallet is asked for ("solana:devnet"); a custom node counts as
// devnet.
std::string WalletChainName(Cluster cluster);

class BridgeWallet final : public WalletBase {
 public:
  BridgeWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, std::unique_ptr<WalletBridge> bridge);
  ~BridgeWallet() override;

  // The wallet's own name ("Backpack", ...), for its button and notices.
  std::string KindName() const override { return _bridge->Name(); }
  // Connects (with a prompt in the wallet) and yields the account it names; the account already connected
  // when there is one. `password` is not used.
  core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string password) override;
  // Connects only where the wallet needs no prompt (a reload): the account, or none.
  core::Task<core::Result<std::optional<WalletAccount>>> Reconnect();
  // Always fails: accounts are made in the wallet.
  core::Task<core::Result<WalletAccount>> CreateAccount(std::string password) override;
  // Yields `transaction` with the account's checked signature added. Fails for a wallet that SendsItself.
  core::Task<core::Result<Transaction>> SignTransaction(Transaction transaction) override;
  bool SendsItself() const override { return !_bridge->SignsWithoutSending(); }
  core::Task<core::Result<Signature>> SendInWallet(Transaction transaction, SendOptions options) override;
  // Forgets the account and tells the wallet.
  void Disconnect();
  void LogOut() override { Disconnect(); }

  bool Busy() const { return _busy; }

  // Loop seconds the wallet has to answer a prompt (the player reads it first), and a silent reconnect.
  double ReplySeconds = 120;
  double SilentReplySeconds = 10;
  // Hears that the wallet ended a logged-in session itself, with the reason for the player.
  std::function<void(const std::string& reason)> OnEnded;

 private:
  struct Reply;
  core::Task<core::Result<std::optional<WalletAccount>>> Connect(bool silent);
  void EndedByWallet(const std::string& reason);
  // Asks the wallet to sign (`send`: and send) `transaction` as the connected account: the wallet's raw
  // answer, or why it was not asked or not taken.
  core::Task<core::Result<core::Bytes>> AskToSign(const Transaction& transaction, bool send);

  std::unique_ptr<WalletBridge> _bridge;
  bool _busy = false;
};

}  // namespace vantry::chain
