#pragma once
// BridgeWallet: a wallet reached through a WalletBridge (the page's Wallet Standard wallets and injected
// providers). The wallet signs; the game sends its transactions itself and believes nothing the bridge
// brings back until it is checked here: a connected account must be a 32-byte key, a signed transaction
// must be our message byte for byte with a valid signature of the connected account in its slot.
//
// Main thread only; tasks resume on the main thread (from the bridge's replies). One request at a time.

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
  // Connects (with a prompt in the wallet) and yields the account it names. `password` is not used.
  core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string password) override;
  // Connects only where the wallet needs no prompt (a reload): the account, or none.
  core::Task<core::Result<std::optional<WalletAccount>>> Reconnect();
  // Always fails: accounts are made in the wallet.
  core::Task<core::Result<WalletAccount>> CreateAccount(std::string password) override;
  // Yields `transaction` with the account's checked signature added.
  core::Task<core::Result<Transaction>> SignTransaction(Transaction transaction) override;
  // Forgets the account and tells the wallet.
  void Disconnect();

  bool Busy() const { return _busy; }

 private:
  struct Reply;
  core::Task<core::Result<std::optional<WalletAccount>>> Connect(bool silent);

  std::unique_ptr<WalletBridge> _bridge;
  bool _busy = false;
};

}  // namespace vantry::chain
