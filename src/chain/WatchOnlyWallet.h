#pragma once
// WatchOnlyWallet: a wallet that knows only its owner's public key — enough to read the owner's NFTs and
// balances (tools, benchmarks), never to sign.

#include "chain/WalletBase.h"

namespace vantry::chain {

class WatchOnlyWallet final : public WalletBase {
 public:
  WatchOnlyWallet(std::shared_ptr<RpcClient> rpc, PublicKey owner) : WalletBase(std::move(rpc), Cluster::Custom) {
    _account = WalletAccount{owner};
  }
  std::string KindName() const override { return "WatchOnlyWallet"; }
  core::Task<core::Result<std::optional<WalletAccount>>> Login(std::string) override { co_return _account; }
  core::Task<core::Result<WalletAccount>> CreateAccount(std::string) override {
    co_return core::Fail("a watch-only wallet creates no accounts");
  }
  core::Task<core::Result<Transaction>> SignTransaction(Transaction) override {
    co_return core::Fail("a watch-only wallet cannot sign");
  }
};

}  // namespace vantry::chain
